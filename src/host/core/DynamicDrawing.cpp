/*
 * Keeps the last matrix of each handle drawn in a run, in order of first draw, with an index from
 * handle to slot. SetEntities starts a run, Draw fills or overwrites slots and moves the cursor
 * on, and RecordRoutes adds the current displacements to the routes. The display placement and the
 * lookups read from the same slots.
 */
#include "host/core/DynamicDrawing.h"

#include "host/core/Drawing.h"

#include <algorithm>

namespace ostrana {

void DynamicDrawing::SetEntities(std::vector<uint32_t> handles)
{
    m_entities = std::move(handles);
    m_set.clear();
    if (m_entities.empty())
        return;
    m_set.reserve(m_entities.size());
    m_set.insert(m_entities.begin(), m_entities.end());
    ForgetDrawn(m_entities.size()); // a new run: what tests read is this run's picture
    m_routes.Clear();
}

bool DynamicDrawing::Draw(const Drawing& drawing, uint32_t handle, const void* rows)
{
    // The slot after the previous draw first, then the index; the drawing itself only for a new
    // handle or after handles have changed.
    size_t slot = m_cursor;
    // If A, B, C were drawn and A comes again, the cursor is at 3, past the end, and the index
    // leads back to slot 0. A slot equal to the size stands for a handle not drawn yet.
    if (slot >= m_drawn.size() || m_drawn[slot].handle != handle) {
        auto it = m_drawnIndex.find(handle);
        slot = it == m_drawnIndex.end() ? m_drawn.size() : it->second;
    }
    const uint64_t generation = drawing.HandleGeneration();
    if (slot == m_drawn.size() || m_drawn[slot].checked != generation) {
        if (!drawing.Find(handle))
            return false;
        if (slot == m_drawn.size()) {
            if (m_drawn.size() == m_drawn.capacity()) // what may throw comes before any change
                m_drawn.reserve(std::max<size_t>(64, 2 * m_drawn.size()));
            // If this throws, m_drawn is still unchanged; the push after it has its room reserved,
            // so index and slots can't get out of step.
            m_drawnIndex.emplace(handle, static_cast<uint32_t>(slot));
            m_drawn.push_back(DrawnMatrix{{}, 0, handle});
        }
        m_drawn[slot].checked = generation;
    }
    std::memcpy(&m_drawn[slot].matrix.m, rows, sizeof m_drawn[slot].matrix.m);
    m_cursor = slot + 1;
    return true;
}

void DynamicDrawing::ForgetDrawn(size_t expected)
{
    m_drawn.clear();
    m_drawnIndex.clear();
    m_cursor = 0;
    m_drawn.reserve(expected);
    m_drawnIndex.reserve(expected);
}

void DynamicDrawing::Clear()
{
    m_entities.clear();
    m_set.clear();
    ForgetDrawn();
    m_routes.Clear();
}

// The pointer holds only until a new handle is drawn or the slots are forgotten.
const DynamicDrawing::DrawnMatrix* DynamicDrawing::FindDrawn(uint32_t handle) const
{
    auto it = m_drawnIndex.find(handle);
    return it == m_drawnIndex.end() ? nullptr : &m_drawn[it->second];
}

std::optional<Vec3> DynamicDrawing::LastDrawnDisplacement(uint32_t handle) const
{
    const DrawnMatrix* drawn = FindDrawn(handle);
    if (!drawn)
        return std::nullopt;
    const auto& m = drawn->matrix.m;
    return Vec3{m[3][0], m[3][1], m[3][2]};
}

std::map<uint32_t, Mat4> DynamicDrawing::LastDrawnMatrices() const
{
    std::map<uint32_t, Mat4> r;
    for (const DrawnMatrix& drawn : m_drawn)
        r.emplace(drawn.handle, drawn.matrix);
    return r;
}

// Uses only the translation of the drawn matrix. Once the registration has ended, m_set is empty
// and entities are back at their own placement, though the last matrices stay readable.
Mat4 DynamicDrawing::DisplayPlacement(const Entity& e) const
{
    if (!m_set.count(e.handle))
        return e.placement;
    std::optional<Vec3> d = LastDrawnDisplacement(e.handle);
    return d ? Mat4::Translation(*d) * e.placement : e.placement;
}

void DynamicDrawing::RecordRoutes(const Drawing& drawing)
{
    for (uint32_t handle : m_entities) {
        const Entity* e = drawing.Find(handle);
        const DrawnMatrix* drawn = e && e->type == type::Body ? FindDrawn(handle) : nullptr;
        if (drawn) {
            const auto& m = drawn->matrix.m;
            // Kept by serial, because a handle changes when the entity is replaced.
            m_routes.Record(e->serial, Vec3{m[3][0], m[3][1], m[3][2]});
        }
    }
}

} // namespace ostrana
