#include "host/app/output/sheet/Balloons.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ostrana {

namespace {

// A rectangle with round corners (radius r), walked clockwise (y down) from the start of its
// top side, by length. Round corners keep balloons a spacing apart along it a spacing apart on
// the sheet too, where a sharp corner would bring two of them closer.
struct Ring {
    SheetRect box;
    double r = 0;
    double W() const { return box.Width() - 2 * r; } // straight parts
    double H() const { return box.Height() - 2 * r; }
    double Arc() const { return 3.14159265358979323846 / 2 * r; }
    double Length() const { return 2 * (W() + H()) + 4 * Arc(); }
    Vec2 At(double s) const
    {
        const double l = Length();
        s = std::fmod(std::fmod(s, l) + l, l);
        const double pieces[8] = {W(), Arc(), H(), Arc(), W(), Arc(), H(), Arc()};
        const Vec2 starts[4] = {{box.left + r, box.top},
                                {box.right, box.top + r},
                                {box.right - r, box.bottom},
                                {box.left, box.bottom - r}};
        const Vec2 along[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const Vec2 corners[4] = {{box.right - r, box.top + r},
                                 {box.right - r, box.bottom - r},
                                 {box.left + r, box.bottom - r},
                                 {box.left + r, box.top + r}};
        for (int k = 0; k < 8; ++k) {
            if (s > pieces[k] && k < 7) {
                s -= pieces[k];
                continue;
            }
            const int side = k / 2;
            if (k % 2 == 0)
                return {starts[side].x + along[side].x * s, starts[side].y + along[side].y * s};
            const double a =
                -3.14159265358979323846 / 2 + side * 3.14159265358979323846 / 2 + s / std::max(r, 1e-12);
            return {corners[side].x + r * std::cos(a), corners[side].y + r * std::sin(a)};
        }
        return starts[0];
    }
    // Where the ray from the middle through p meets the ring: the point of the ring, walked in
    // fine steps, whose direction from the middle is nearest.
    double Towards(const Vec2& p) const
    {
        const Vec2 c{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        const double want = std::atan2(p.y - c.y, p.x - c.x);
        const int steps = 720;
        double best = 0, bestError = 1e300;
        for (int i = 0; i < steps; ++i) {
            const double s = Length() * i / steps;
            const Vec2 q = At(s);
            double e =
                std::abs(std::remainder(std::atan2(q.y - c.y, q.x - c.x) - want, 2 * 3.14159265358979323846));
            if (e < bestError) {
                bestError = e;
                best = s;
            }
        }
        return best;
    }
};

double Cross(const Vec2& o, const Vec2& a, const Vec2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double Distance(const Vec2& a, const Vec2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

bool SegmentsCross(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d)
{
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

std::vector<Vec2> PlaceBalloons(const std::vector<Vec2>& anchors, const SheetRect& around, double clearance,
                                double spacing)
{
    const size_t n = anchors.size();
    if (n == 0)
        return {};
    // Corners of twice the spacing: two points a spacing and a twentieth apart along such a corner
    // are more than a spacing apart across it.
    Ring ring{{around.left - clearance, around.top - clearance, around.right + clearance,
               around.bottom + clearance},
              2 * spacing};
    spacing *= 1.05;
    // Room for all, and no side so short that balloons face each other across it.
    double grow = std::max(0.0, 2 * ring.r - std::min(ring.box.Width(), ring.box.Height())) / 2;
    const double needed = spacing * (double(n) + 1);
    if (ring.Length() + 8 * grow < needed)
        grow = (needed - ring.Length()) / 8;
    ring.box = {ring.box.left - grow, ring.box.top - grow, ring.box.right + grow, ring.box.bottom + grow};
    const double length = ring.Length();

    // Each wants the point of the ring towards it; in that order around the ring, they are pushed
    // apart until each has its spacing, starting after the widest gap.
    std::vector<double> wanted(n);
    for (size_t i = 0; i < n; ++i)
        wanted[i] = ring.Towards(anchors[i]);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    size_t first = 0;
    double widest = -1;
    for (size_t k = 0; k < n; ++k) {
        const double gap = k == 0 ? wanted[order[0]] + length - wanted[order[n - 1]]
                                  : wanted[order[k]] - wanted[order[k - 1]];
        if (gap > widest) {
            widest = gap;
            first = k;
        }
    }
    std::vector<double> s(n); // unwrapped, in the order around the ring from `first`
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[(first + k) % n];
        s[k] = wanted[i] + (first + k >= n ? length : 0);
    }
    const double base = s[0];
    for (int sweep = 0; sweep < 8; ++sweep) {
        for (size_t k = 1; k < n; ++k)
            s[k] = std::max(s[k], s[k - 1] + spacing);
        // The last must leave the first its spacing across the start.
        const double over = s[n - 1] - (s[0] + length - spacing);
        if (over > 0)
            for (size_t k = 0; k < n; ++k)
                s[k] -= over * double(k + 1) / double(n);
        for (size_t k = n - 1; k-- > 0;)
            s[k] = std::min(s[k], s[k + 1] - spacing);
    }
    bool spaced = s[n - 1] - s[0] <= length - spacing + 1e-9;
    for (size_t k = 1; k < n && spaced; ++k)
        spaced = s[k] - s[k - 1] >= spacing - 1e-9;
    if (!spaced)
        for (size_t k = 0; k < n; ++k)
            s[k] = base + length * double(k) / double(n);

    std::vector<Vec2> centres(n);
    for (size_t k = 0; k < n; ++k)
        centres[order[(first + k) % n]] = ring.At(s[k]);

    // Two leaders that cross swap their balloons: both get shorter in sum, so this ends.
    for (size_t round = 0; round < 4 * n * n + 16; ++round) {
        bool swapped = false;
        for (size_t i = 0; i < n && !swapped; ++i)
            for (size_t j = i + 1; j < n && !swapped; ++j)
                if (SegmentsCross(anchors[i], centres[i], anchors[j], centres[j]) &&
                    Distance(anchors[i], centres[j]) + Distance(anchors[j], centres[i]) <
                        Distance(anchors[i], centres[i]) + Distance(anchors[j], centres[j])) {
                    std::swap(centres[i], centres[j]);
                    swapped = true;
                }
        if (!swapped)
            break;
    }
    return centres;
}

} // namespace ostrana
