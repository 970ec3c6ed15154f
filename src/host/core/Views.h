// The host's camera, its work views and view layouts. A work view keeps the camera record it was
// made with, its rectangle on the layout and where every entity stood at that moment, so it keeps
// showing that picture after the entities move on.
#pragma once

#include "host/core/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrana {

struct Camera {
    Vec3 eye{600, -900, 700};
    Vec3 target{0, 0, 0};
    Vec3 up{0, 0, 1};
    double height = 800;
    double nearPlane = 1;
    double farPlane = 20000;
    uint32_t projection = 0; // 0 parallel, 1 perspective

    // The 120-byte view record handed to modules.
    std::array<uint8_t, 120> Record() const;
    // Reads a record back; false (and unchanged) when it is not one of this host's records.
    bool FromRecord(const uint8_t* record);
};

struct ViewSnapshotEntry {
    uint64_t serial = 0;
    Mat4 placement;
    bool visible = true;
    // The explode line of a body that the run before the view had moved: world points from where
    // it sat to here (empty: none was kept).
    std::vector<Vec3> route;
};

struct WorkView {
    std::string name;
    std::array<uint8_t, 120> viewRecord{};
    std::array<double, 4> rectangle{}; // left, top, right, bottom
    std::vector<ViewSnapshotEntry> snapshot;
};

struct ViewLayout {
    std::string name;
    std::vector<WorkView> views;
    const WorkView* Find(const std::string& viewName) const
    {
        for (const WorkView& v : views)
            if (v.name == viewName)
                return &v;
        return nullptr;
    }
};

} // namespace ostrana
