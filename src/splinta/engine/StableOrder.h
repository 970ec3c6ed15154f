#pragma once
// StableOrder: the order of n elements under a three-way compare (-1, 0, 1 as the C library's sort
// expects), found by a merge sort that keeps elements comparing equal in their original order.
// The compares the explosion uses are tolerance compares and not always transitive; a merge sort
// stays within bounds and gives the same order on every run for them all the same.

#include <vector>

// Returns the indices 0 .. n-1 in sorted order. compare(i, j) compares the elements i and j.
template <class Compare> std::vector<int> StableOrder(int n, Compare&& compare)
{
    std::vector<int> order(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::vector<int> scratch(order.size());
    for (int width = 1; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            const int mid = lo + width < n ? lo + width : n;
            const int hi = lo + 2 * width < n ? lo + 2 * width : n;
            int a = lo, b = mid, out = lo;
            while (a < mid && b < hi) {
                // The right element goes first only when it is strictly smaller.
                if (compare(order[b], order[a]) < 0)
                    scratch[out++] = order[b++];
                else
                    scratch[out++] = order[a++];
            }
            while (a < mid)
                scratch[out++] = order[a++];
            while (b < hi)
                scratch[out++] = order[b++];
        }
        order.swap(scratch);
    }
    return order;
}
