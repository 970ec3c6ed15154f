// Module tests that place entities run once on a host that gives placements with the translation in
// column 3 and once on one that gives their transpose (translation in row 3): the interface fixes
// neither, so the module may rely on neither.
//
//   class MyTest : public support::OnBothPlacementConventions { ... };   // m_host, a Host
//   TEST_P(MyTest, ...) { ... }
//   SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(MyTest);
#pragma once

#include "host/core/Host.h"

#include <gtest/gtest.h>

#include <string>

namespace support {

inline std::string PlacementConventionName(const ::testing::TestParamInfo<ostrana::PlacementConvention>& info)
{
    return info.param == ostrana::PlacementConvention::Row ? "RowPlacements" : "ColumnPlacements";
}

} // namespace support

#define SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(Fixture)                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        , Fixture,                                                                                           \
        ::testing::Values(ostrana::PlacementConvention::Column, ostrana::PlacementConvention::Row),          \
        support::PlacementConventionName)
