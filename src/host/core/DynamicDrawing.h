// What a module's dynamic drawing has shown: the entities it registered for the run, the matrix
// each was last drawn with (a row translation), and the run's explode routes. Owned by the Host,
// which runs the loop; a view reads the matrices to show the run.
//
// A run draws the same entities in the same order every step, so a draw first looks at the slot
// after the previous draw; that in-order draw is inline and cannot throw, because every dynamic
// frame makes one per entity.
#pragma once

#include "host/core/ExplodeRoutes.h"
#include "host/core/Geometry.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ostrana {

class Drawing;
struct Entity;

class DynamicDrawing {
public:
    // A new run with these entities: what was drawn before is forgotten. An empty list only ends
    // the registration (the last run's picture stays readable).
    void SetEntities(std::vector<uint32_t> handles);
    const std::vector<uint32_t>& Entities() const { return m_entities; }
    bool Contains(uint32_t handle) const { return m_set.count(handle) != 0; }

    // The draw at the slot after the previous one, still current at this handle generation: copies
    // the 16 doubles (row by row) at rows. False, having changed nothing, for any other draw.
    bool DrawInOrder(uint64_t generation, uint32_t handle, const void* rows) noexcept
    {
        const auto at = m_drawn.begin() + static_cast<std::ptrdiff_t>(m_cursor);
        if (at >= m_drawn.end()) // no size(): its division costs more than the rest of the draw
            return false;
        DrawnMatrix& drawn = *at;
        if (drawn.handle != handle || drawn.checked != generation)
            return false;
        std::memcpy(&drawn.matrix.m, rows, sizeof drawn.matrix.m);
        ++m_cursor;
        return true;
    }
    // Any draw: false for a handle the drawing does not hold.
    bool Draw(const Drawing& drawing, uint32_t handle, const void* rows);

    std::optional<Vec3> LastDrawnDisplacement(uint32_t handle) const;
    std::map<uint32_t, Mat4> LastDrawnMatrices() const;
    size_t DrawnCount() const { return m_drawn.size(); }
    const Mat4& DrawnMatrixAt(size_t i) const { return m_drawn[i].matrix; }
    Mat4 DisplayPlacement(const Entity& e) const;

    // Where the run's bodies are drawn now, added to its routes.
    void RecordRoutes(const Drawing& drawing);
    const ExplodeRoutes& Routes() const { return m_routes; }
    // Forgets the entities, the matrices and the routes (a new drawing).
    void Clear();

private:
    // `checked` is the drawing's handle generation at which the handle was last found in the
    // drawing: while it is current, the drawing is not asked again. Aligned so that the copy of
    // every frame's matrices stores whole lines.
    struct alignas(16) DrawnMatrix {
        Mat4 matrix;
        uint64_t checked = 0;
        uint32_t handle = 0;
    };
    void ForgetDrawn(size_t expected = 0);
    const DrawnMatrix* FindDrawn(uint32_t handle) const;

    std::vector<uint32_t> m_entities;
    std::unordered_set<uint32_t> m_set; // the same handles: a view asks for each entity it shows
    std::vector<DrawnMatrix> m_drawn;   // in the order of their first draw
    std::unordered_map<uint32_t, uint32_t> m_drawnIndex; // handle -> position in m_drawn
    size_t m_cursor = 0;
    ExplodeRoutes m_routes;
};

} // namespace ostrana
