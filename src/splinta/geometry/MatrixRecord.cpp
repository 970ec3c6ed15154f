/*
 * Fills and copies the host's matrix record; the constructor sets the trailing word itself because
 * InitIdentity does not touch it.
 */
#include "splinta/geometry/MatrixRecord.h"

#include <cstring>

MatrixRecord_t::MatrixRecord_t()
{
    InitIdentity();
    m_reserved = 0;
}

void MatrixRecord_t::InitIdentity()
{
    std::memset(m_elements, 0, sizeof(m_elements));
    for (int i = 0; i < 4; ++i) {
        Set(i, i, 1.0);
    }
}

void MatrixRecord_t::CopyMatrix(const MatrixRecord_t& src)
{
    std::memcpy(m_elements, src.m_elements, sizeof(m_elements));
}
