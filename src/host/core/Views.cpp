/*
 * Converts a camera to and from the fixed 120-byte view record. Both directions use the same
 * offsets, so a field added to one must be added to the other.
 */
#include "host/core/Views.h"

#include "host/core/gate/Blocks.h"

namespace ostrana {

namespace {
// Takes 24 bytes from off, three doubles in the order x, y, z; GetVec reads the same layout.
void PutVec(uint8_t* r, size_t off, const Vec3& v)
{
    PutF64(r, off, v.x);
    PutF64(r, off + 8, v.y);
    PutF64(r, off + 16, v.z);
}
Vec3 GetVec(const uint8_t* r, size_t off)
{
    return {GetF64(r, off), GetF64(r, off + 8), GetF64(r, off + 16)};
}
} // namespace

std::array<uint8_t, 120> Camera::Record() const
{
    // Zeroed first, so bytes that no field covers have a fixed value.
    std::array<uint8_t, 120> r{};
    PutVec(r.data(), view::Eye, eye);
    PutVec(r.data(), view::Target, target);
    PutVec(r.data(), view::Up, up);
    PutF64(r.data(), view::Height, height);
    PutF64(r.data(), view::Near, nearPlane);
    PutF64(r.data(), view::Far, farPlane);
    Put32(r.data(), view::Projection, projection);
    Put32(r.data(), view::Magic, view::MagicValue);
    return r;
}

bool Camera::FromRecord(const uint8_t* r)
{
    // Checked before the first assignment, so a rejected record leaves the camera as it was.
    if (Get32(r, view::Magic) != view::MagicValue)
        return false;
    eye = GetVec(r, view::Eye);
    target = GetVec(r, view::Target);
    up = GetVec(r, view::Up);
    height = GetF64(r, view::Height);
    nearPlane = GetF64(r, view::Near);
    farPlane = GetF64(r, view::Far);
    projection = Get32(r, view::Projection);
    return true;
}

} // namespace ostrana
