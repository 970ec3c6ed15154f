#pragma once
// The host's 4x4 matrix record: 16 doubles row by row and a trailing u32, 132 bytes without gaps.
// The module only ever makes identities and fills translation elements; the host reads the record
// in place, so its layout is fixed. Packed: elements are read and written by value, never by reference.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct MatrixRecord_t {
    double m_elements[16];
    uint32_t m_reserved;

    // An identity with the trailing word 0.
    MatrixRecord_t();

    // All elements 0, then the diagonal 1.0; the trailing word stays as it is.
    void InitIdentity();
    // Copies the 16 doubles only: the trailing word is the destination's own.
    void CopyMatrix(const MatrixRecord_t& src);

    double Get(int row, int col) const { return m_elements[row * 4 + col]; }
    void Set(int row, int col, double value) { m_elements[row * 4 + col] = value; }
};
#pragma pack(pop)

static_assert(sizeof(MatrixRecord_t) == 132);
static_assert(offsetof(MatrixRecord_t, m_elements) == 0);
static_assert(offsetof(MatrixRecord_t, m_reserved) == 128);
