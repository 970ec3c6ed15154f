#pragma once
// The host entity types the explode model works with, and the type mask built from them for
// selection and enumeration. Type 27 is the 3D body; every other accepted type is a flat entity.

#include <array>
#include <cstdint>

inline constexpr uint16_t kBodyType = 27;

// In this order (the order of the table the module was built from).
inline constexpr std::array<uint16_t, 14> AcceptedTypes = {27, 1,  22, 3,  4,  5,  13,
                                                           15, 18, 19, 20, 23, 24, 38};

constexpr bool IsAcceptedType(uint16_t type)
{
    for (uint16_t t : AcceptedTypes)
        if (t == type)
            return true;
    return false;
}

// Two words: bit t of m_low admits type t below 32, bit t - 32 of m_high admits the types from 32 on.
struct TypeMask_t {
    uint32_t m_low = 0;
    uint32_t m_high = 0;
};

constexpr TypeMask_t MakeTypeMask()
{
    TypeMask_t mask;
    for (uint16_t t : AcceptedTypes) {
        if (t < 32)
            mask.m_low |= 1u << t;
        else
            mask.m_high |= 1u << (t - 32);
    }
    return mask;
}

inline constexpr TypeMask_t TypeMask = MakeTypeMask();
