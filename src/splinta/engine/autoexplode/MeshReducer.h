#pragma once
// CMeshReducer: takes a body's triangles in pieces (as the host hands them over) and keeps an
// indexed mesh of at most a budget of triangles. Vertices that share a cell of a grid are merged
// (their mean stands for them); below the budget the cell is so small that only coincident
// vertices merge, so the shape is kept exactly. When the kept mesh outgrows the budget the cells
// grow and what is kept is merged again, so memory stays bounded whatever the body's size.
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct ReducedMesh_t {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
};

class CMeshReducer {
public:
    // extentDiagonal: the body's size, from which the first cell is chosen; budget: most triangles kept.
    CMeshReducer(double extentDiagonal, size_t budget);

    // count triangles, 9 doubles each (three corners x, y, z).
    void Add(const double* corners, size_t count);
    // The mesh so far; the reducer is empty afterwards.
    ReducedMesh_t Take();
    // True once vertices were merged that did not coincide.
    bool Reduced() const { return m_reduced; }

private:
    struct Key {
        int64_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct TriHash {
        size_t operator()(const std::array<uint32_t, 3>& t) const;
    };

    // The vertex of p's cell, p counted weight times into its mean.
    uint32_t VertexOf(const double* p, uint32_t weight = 1);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    void Coarsen();

    double m_cell;
    size_t m_budget;
    bool m_reduced = false;
    std::unordered_map<Key, uint32_t, KeyHash> m_cells;
    std::vector<std::array<double, 3>> m_sums; // per vertex: sum of the merged points
    std::vector<uint32_t> m_counts;
    std::vector<std::array<uint32_t, 3>> m_triangles;
    std::unordered_set<std::array<uint32_t, 3>, TriHash> m_seen; // triangles by sorted corners
};
