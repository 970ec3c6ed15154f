/*
 * Pins down how CRefArray treats indexes: misuse raises and leaves the size alone, while an insert
 * beyond the end fills the gap with default elements.
 */
#include "splinta/model/RefArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

TEST(RefArray, IndexOutsideRaisesInvalidArgument)
{
    CRefArray<int> a;
    a.SetSize(3);
    // RemoveAt(2, 2) starts in range but would end at 4, past the size of 3.
    const std::function<void()> misuses[] = {
        [&] { (void)a[3]; },    [&] { (void)a[-1]; },       [&] { (void)a.GetAt(3); },
        [&] { a.RemoveAt(3); }, [&] { a.RemoveAt(2, 2); },  [&] { a.RemoveAt(-1); },
        [&] { a.SetSize(-1); }, [&] { a.InsertAt(-1, 7); },
    };
    for (const auto& misuse : misuses)
        EXPECT_THROW(misuse(), std::invalid_argument);
    EXPECT_EQ(a.GetSize(), 3); // nothing changed by a rejected call
}

TEST(RefArray, InsertAtOrBeyondTheEndGrowsToTheIndex)
{
    CRefArray<std::string> a;
    a.Add("a");
    a.InsertAt(3, "d");
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[0], "a");
    EXPECT_EQ(a[1], "");
    EXPECT_EQ(a[3], "d");
    // a[0] refers into the array's own storage, so its value must survive the growth and shift of
    // this very insert.
    a.InsertAt(1, a[0]); // an element of the array itself
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[1], "a");
    EXPECT_EQ(a[4], "d");
    a.RemoveAt(1, 3);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1], "d");
}
