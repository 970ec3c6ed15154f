/*
 * Turns the content of an exploded view into a Sheet: strokes, texts and balloon marks in
 * millimetres of paper. Space is handed out from the foot of the frame: first the title block,
 * then the parts list above it, and the picture gets what is left. The extent of the line art and
 * explode lines then fixes one scale and centre, which onSheet applies to each point taken from
 * the view plane, so edges, shading and anchors stay in register. Balloons come last because they
 * need those anchors and the drawn rectangle. Strokes are appended in painting order, so moving a
 * block changes what covers what.
 */
#include "host/app/output/sheet/SheetLayout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace ostrana {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double Margin = 10;       // paper edge to frame
constexpr double BalloonRadius = 4; // mm
constexpr double TitleHeight = 30;
// The list's text is 0.55 of its row, at most 2.5 mm, so rows squeezed to the 3 mm minimum still
// carry capitals of 1.65 mm.
constexpr double RowHeight = 5.5, MinRowHeight = 3;

// ISO 5455's scales, largest first, as (sheet, world).
const std::pair<double, double> Scales[] = {{50, 1},  {20, 1},  {10, 1},   {5, 1},    {2, 1},    {1, 1},
                                            {1, 2},   {1, 5},   {1, 10},   {1, 20},   {1, 50},   {1, 100},
                                            {1, 200}, {1, 500}, {1, 1000}, {1, 2000}, {1, 5000}, {1, 10000}};

// %g drops trailing zeros, giving "1:10000" or "2:1" rather than six decimals.
std::string ScaleText(double sheet, double world)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g:%g", sheet, world);
    return text;
}

// Text cut to fit a width, with an ellipsis (a rough width: most characters of a sans font at
// this size are narrower than 0.6 of their height).
std::string Fit(const std::string& text, double size, double width)
{
    // At least 2, so that room - 1 below leaves one character in front of the ellipsis however
    // narrow the column is.
    const size_t room = size_t(std::max(2.0, width / (0.6 * size)));
    size_t characters = 0, cut = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) { // a character starts here
            // Remembers where the last character that fits beside an ellipsis would end, before
            // knowing whether a cut is needed. With room for 10, a text of 10 characters comes
            // back whole and one of 11 becomes its first 9 plus the ellipsis. Counting only lead
            // bytes keeps the cut from splitting a UTF-8 sequence.
            if (characters == room - 1)
                cut = i;
            if (++characters > room)
                return text.substr(0, cut) + "\xE2\x80\xA6";
        }
    return text;
}

} // namespace

// The name must match exactly, case included. On false, width and height are left as they were, so
// a caller has to supply its own fallback.
bool SheetSize(const std::string& name, double& width, double& height)
{
    const struct {
        const char* name;
        double w, h;
    } sizes[] = {{"A4", 297, 210},
                 {"A3", 420, 297},
                 {"A2", 594, 420},
                 {"Letter", 279.4, 215.9},
                 {"Tabloid", 431.8, 279.4}};
    for (const auto& s : sizes)
        if (name == s.name) {
            width = s.w;
            height = s.h;
            return true;
        }
    return false;
}

// content.serials must run parallel to content.bodies: an index found through a serial is used to
// read art.anchors and art.seenPixels, which are per body.
Sheet LayOutSheet(const SheetContent& content, const SheetOptions& options, SheetTimes* times)
{
    SheetTimes local;
    // The layout and balloon times are added to, not set, so one SheetTimes passed to several
    // calls sums them. Without one the figures go to a local and are dropped.
    SheetTimes& t = times ? *times : local;
    Sheet sheet;
    if (!SheetSize(options.size, sheet.width, sheet.height))
        SheetSize("A3", sheet.width, sheet.height);
    if (options.portrait)
        std::swap(sheet.width, sheet.height);
    sheet.pens[Sheet::Frame] = {0.5, 0x000000, false};
    sheet.pens[Sheet::Visible] = {0.35, 0x000000, false};
    sheet.pens[Sheet::Hidden] = {0.18, 0x606060, true};
    sheet.pens[Sheet::ExplodeLine] = {0.18, 0x303030, true};
    sheet.pens[Sheet::Leader] = {0.18, 0x000000, false};
    sheet.pens[Sheet::Balloon] = {0.3, 0x000000, false};
    sheet.pens[Sheet::Thin] = {0.18, 0x000000, false};

    const LineArt art = DrawLineArt(content.bodies, content.camera, 2400, &t.art);
    const auto layoutStart = Clock::now();

    // Frame, title block bottom right, parts list above it (portrait: across the sheet's foot).
    const SheetRect frame{Margin, Margin, sheet.width - Margin, sheet.height - Margin};
    // The first corner is repeated at the end because strokes are painted as open polylines.
    auto box = [&](const SheetRect& r, Sheet::Pen pen) {
        sheet.strokes.push_back(
            {pen,
             {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}}});
    };
    auto line = [&](double x0, double y0, double x1, double y1) {
        sheet.strokes.push_back({Sheet::Thin, {{x0, y0}, {x1, y1}}});
    };
    auto text = [&](double x, double y, const std::string& s, double size, int align = -1,
                    bool bold = false) {
        sheet.texts.push_back({{x, y}, s, size, align, bold});
    };
    box(frame, Sheet::Frame);
    // On landscape A3 the frame is 400 mm wide and the block 168; on A2 42 % would be 241, so the
    // 180 limit applies.
    const double blockWidth = std::min(180.0, options.portrait ? frame.Width() : frame.Width() * 0.42);
    const SheetRect title{frame.right - blockWidth, frame.bottom - TitleHeight, frame.right, frame.bottom};
    box(title, Sheet::Frame);

    const size_t rows = content.parts.size();
    const double listWidth = options.portrait ? frame.Width() : blockWidth;
    const double maxListHeight = options.portrait ? frame.Height() * 0.35 : title.top - frame.top - 10;
    double rowHeight = RowHeight;
    // The extra row is the header. Rows shrink before items are dropped: landscape A3 leaves 237
    // mm, enough for 43 rows of 5.5 mm, and beyond that they narrow down to 3 mm.
    if ((rows + 1) * rowHeight > maxListHeight)
        rowHeight = std::max(MinRowHeight, maxListHeight / double(rows + 1));
    // Whole rows that fit, less the header. With 100 items on landscape A3 the 3 mm rows give 79,
    // so 78 items are listed and the note above the list counts the other 22.
    sheet.listedItems = std::min(rows, size_t(std::max(0.0, std::floor(maxListHeight / rowHeight)) - 1));
    const double listHeight = double(sheet.listedItems + 1) * rowHeight;
    const SheetRect list{frame.right - listWidth, title.top - listHeight, frame.right, title.top};
    {
        const double size = std::min(2.5, rowHeight * 0.55);
        const double columns[] = {list.left, list.left + 12, list.left + listWidth * 0.58,
                                  list.left + listWidth * 0.58 + 12, list.right};
        box(list, Sheet::Frame);
        for (int c = 1; c < 4; ++c)
            line(columns[c], list.top, columns[c], list.bottom);
        const char* heads[] = {"Item", "Name", "Qty", "Assembly"};
        // Rows bottom up from the header above the title block, as drawing sheets do it.
        auto rowTop = [&](size_t r) { return list.bottom - double(r + 1) * rowHeight; };
        for (int c = 0; c < 4; ++c)
            text(columns[c] + 1.2, rowTop(0) + rowHeight / 2 + size / 2, heads[c], size, -1, true);
        for (size_t r = 0; r < sheet.listedItems; ++r) {
            const PartItem& item = content.parts[r];
            // A text's size is the height of its capitals and y is its baseline, so half a row
            // plus half the size centres it in the row.
            const double top = rowTop(r + 1), base = top + rowHeight / 2 + size / 2;
            // The rule under this item. The topmost item needs none above it, as the box closes
            // the list there.
            line(list.left, top + rowHeight, list.right, top + rowHeight);
            text(columns[1] - 1.2, base, std::to_string(item.number), size, 1);
            // The 2.4 is the 1.2 mm padding on both sides. In a 168 mm list at size 2.5 that
            // leaves 83 mm, or 55 characters.
            text(columns[1] + 1.2, base, Fit(item.name, size, columns[2] - columns[1] - 2.4), size);
            text(columns[3] - 1.2, base, std::to_string(item.Quantity()), size, 1);
            text(columns[3] + 1.2, base, Fit(item.assembly, size, columns[4] - columns[3] - 2.4), size);
        }
        if (sheet.listedItems < rows)
            text(list.left, list.top - 1.5,
                 std::to_string(rows - sheet.listedItems) + " more items in the parts list file", size);
    }

    // The picture: what is left of the frame, less a ring for the balloons.
    SheetRect area = options.portrait ? SheetRect{frame.left, frame.top, frame.right, list.top - 4}
                                      : SheetRect{frame.left, frame.top, list.left - 4, frame.bottom};
    sheet.picture = area;
    // 20 mm kept free on each side of the picture, for balloons, their leaders and the notes
    // beside them.
    const double ring = 2 * BalloonRadius + 12;
    const SheetRect room{area.left + ring, area.top + ring, area.right - ring, area.bottom - ring};
    // Must be built from the camera given to DrawLineArt: explode lines and line art share one
    // scale and centre only if they lie on the same view plane.
    const ViewPlane plane(content.camera);
    Vec2 lo = art.min, hi = art.max;
    for (const std::vector<Vec3>& l : content.explodeLines)
        for (const Vec3& p : l) {
            const Vec2 q = plane.Project(p);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
    // Millimetres of paper per world unit. The 1e-9 avoids dividing by zero when the extent is
    // flat or there is nothing to draw.
    const double fit =
        std::min(room.Width() / std::max(hi.x - lo.x, 1e-9), room.Height() / std::max(hi.y - lo.y, 1e-9));
    double scale = fit;
    if (content.camera.projection == 1) {
        sheet.scale = "not to scale";
    } else {
        // Starts from the smallest scale, which stands when the fit is below all of them.
        // Otherwise the first one not above the fit wins, as the table runs from large to small: a
        // fit of 0.13 passes over 1:5 (0.2) and takes 1:10 (0.1).
        sheet.scale = ScaleText(Scales[std::size(Scales) - 1].first, Scales[std::size(Scales) - 1].second);
        scale = Scales[std::size(Scales) - 1].first / Scales[std::size(Scales) - 1].second;
        for (const auto& [s, w] : Scales)
            if (s / w <= fit) {
                scale = s / w;
                sheet.scale = ScaleText(s, w);
                break;
            }
    }
    const Vec2 middle{(room.left + room.right) / 2, (room.top + room.bottom) / 2};
    const Vec2 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    // The view plane has y up and the sheet y down, hence the minus. It also means the top of a
    // rectangle on paper comes from the larger y, as in shadingRect and drawn.
    auto onSheet = [&](const Vec2& v) {
        return Vec2{middle.x + (v.x - centre.x) * scale, middle.y - (v.y - centre.y) * scale};
    };

    if (options.shaded && content.shade && content.camera.projection != 1) {
        // The host's picture of the same view, framed on the bodies' extent.
        sheet.shadingRect = {onSheet(art.min).x, onSheet(art.max).y, onSheet(art.max).x, onSheet(art.min).y};
        Camera framed = content.camera;
        const Vec3 forward = (framed.target - framed.eye).Normalised();
        const Vec3 right = forward.Cross(framed.up).Normalised(), up = right.Cross(forward);
        const Vec2 mid{(art.min.x + art.max.x) / 2, (art.min.y + art.max.y) / 2};
        // Eye and target move together within the view plane, which brings the middle of the
        // extent to the picture's centre. For a parallel view this shifts the image without
        // altering it; in perspective it would change what is seen, so those views are left
        // unshaded.
        const Vec3 shift = right * mid.x + up * mid.y;
        framed.target = framed.target + shift;
        framed.eye = framed.eye + shift;
        framed.up = up;
        framed.height = art.max.y - art.min.y;
        const double pxPerMm = 8; // about 200 dpi
        const QSize size(std::max(1, int(sheet.shadingRect.Width() * pxPerMm)),
                         std::max(1, int(sheet.shadingRect.Height() * pxPerMm)));
        // Refuses an extent without height and pictures over 8192 pixels, about 1024 mm a side.
        // sheet.shading then stays null and the painter leaves it out.
        if (framed.height > 0 && size.width() <= 8192 && size.height() <= 8192)
            sheet.shading = content.shade(framed, size);
    }
    // Hidden edges go first and visible ones last, so that solid outlines lie over the dashed
    // lines they cross.
    if (options.dashedHiddenLines)
        for (const LineArt::Segment& s : art.hidden)
            sheet.strokes.push_back({Sheet::Hidden, {onSheet(s[0]), onSheet(s[1])}});
    const double threshold = 0.01 * content.camera.height; // the host's: 1 % of the view's height
    for (const std::vector<Vec3>& l : content.explodeLines) {
        // Compares the distance between the two ends, not the length along the path: in a view 500
        // high, ends less than 5 apart draw nothing.
        if (l.size() < 2 || (l.back() - l.front()).Length() < threshold)
            continue;
        Sheet::Stroke stroke{Sheet::ExplodeLine, {}};
        for (const Vec3& p : l)
            stroke.points.push_back(onSheet(plane.Project(p)));
        sheet.strokes.push_back(std::move(stroke));
    }
    for (const LineArt::Segment& s : art.visible)
        sheet.strokes.push_back({Sheet::Visible, {onSheet(s[0]), onSheet(s[1])}});

    // Title block: drawing, variation and state, date, scale, sheet.
    {
        const double w = title.Width(), rowA = title.top + 12, rowB = rowA + 9;
        line(title.left, rowA, title.right, rowA);
        line(title.left, rowB, title.right, rowB);
        line(title.left + w * 0.6, rowA, title.left + w * 0.6, rowB);
        line(title.left + w / 3, rowB, title.left + w / 3, title.bottom);
        line(title.left + 2 * w / 3, rowB, title.left + 2 * w / 3, title.bottom);
        auto field = [&](double x, double top, double width, const char* label, const std::string& value,
                         double size) {
            // Baselines are measured from the cell's top. A value of size 5 sits 9.3 mm down in
            // the 12 mm row, one of size 3 at 7.3 mm in a 9 mm row.
            text(x + 1.5, top + 3, label, 1.8);
            text(x + 1.5, top + 3.5 + size + 0.8, Fit(value, size, width - 3), size, -1, size > 4);
        };
        field(title.left, title.top, w, "Drawing", content.title, 5);
        field(title.left, rowA, w * 0.6, "Variation", content.variation, 3);
        field(title.left + w * 0.6, rowA, w * 0.4, "State", std::to_string(content.percent) + " %", 3);
        field(title.left, rowB, w / 3, "Date", content.date, 3);
        field(title.left + w / 3, rowB, w / 3, "Scale", sheet.scale, 3);
        field(title.left + 2 * w / 3, rowB, w / 3, "Sheet",
              options.size + (options.portrait ? " portrait" : " landscape"), 3);
    }
    // Includes the time spent in content.shade, but not the line art, which was timed before
    // layoutStart.
    t.layout += std::chrono::duration<double>(Clock::now() - layoutStart).count();

    // Balloons: per part, at the instance seen most (×N beside it), or one at every seen instance.
    const auto balloonStart = Clock::now();
    std::unordered_map<uint64_t, size_t> bodyOf;
    for (size_t b = 0; b < content.serials.size(); ++b)
        bodyOf[content.serials[b]] = b;
    std::vector<Vec2> anchors;
    for (const PartItem& item : content.parts) {
        std::vector<size_t> seen;
        for (uint64_t serial : item.instances)
            if (auto it = bodyOf.find(serial); it != bodyOf.end() && art.anchors[it->second])
                seen.push_back(it->second);
        if (seen.empty())
            continue; // hidden at this state: listed, not ballooned
        // On a tie the instance that comes first in item.instances keeps the balloon.
        if (!options.balloonEach)
            seen = {*std::max_element(seen.begin(), seen.end(), [&](size_t a, size_t b) {
                return art.seenPixels[a] < art.seenPixels[b];
            })};
        for (size_t b : seen) {
            Sheet::BalloonMark mark;
            mark.item = item.number;
            mark.anchor = onSheet(*art.anchors[b]);
            mark.radius = BalloonRadius;
            mark.label = std::to_string(item.number);
            if (!options.balloonEach && item.Quantity() > 1)
                mark.note = "\xC3\x97" + std::to_string(item.Quantity());
            sheet.balloons.push_back(mark);
            // Pushed in step with sheet.balloons, since the loop below takes centres[i] as the
            // place of balloon i.
            anchors.push_back(mark.anchor);
        }
    }
    const SheetRect drawn{onSheet(lo).x, onSheet(hi).y, onSheet(hi).x, onSheet(lo).y};
    const std::vector<Vec2> centres =
        PlaceBalloons(anchors, drawn, BalloonRadius + 5, 2 * BalloonRadius + 1.5);
    for (size_t i = 0; i < centres.size(); ++i) {
        Sheet::BalloonMark& b = sheet.balloons[i];
        b.centre = centres[i];
        const double dx = b.anchor.x - b.centre.x, dy = b.anchor.y - b.centre.y, d = std::hypot(dx, dy);
        // The leader starts on the circle, not at its centre. An anchor 30 right and 40 down is 50
        // away, so it starts 2.4 right and 3.2 down. An anchor inside the balloon gets none, which
        // also keeps d from being zero in the division.
        if (d > b.radius)
            sheet.strokes.push_back(
                {Sheet::Leader,
                 {{b.centre.x + dx / d * b.radius, b.centre.y + dy / d * b.radius}, b.anchor}});
        // 1.75 is half the 3.5 mm capital height, which centres the number vertically.
        text(b.centre.x, b.centre.y + 1.75, b.label, 3.5, 0, true);
        if (!b.note.empty()) {
            // Beside the balloon, away from the picture.
            const double ox = b.centre.x < drawn.left ? -1 : b.centre.x > drawn.right ? 1 : 0;
            const double oy = ox != 0 ? 0 : b.centre.y < drawn.top ? -1 : 1;
            // For a balloon at (100, 50) left of the picture the note ends at x 95 with its
            // baseline at 51.25, level with the number. Above the picture it starts at (105, 45),
            // below it at (105, 57.5), up or down and to the right of the circle.
            text(b.centre.x + ox * (b.radius + 1) + (ox == 0 ? b.radius + 1 : 0),
                 b.centre.y + oy * (b.radius + 1) + 1.25 +
                     (oy < 0   ? -1.25
                      : oy > 0 ? 1.25
                               : 0),
                 b.note, 2.5, ox < 0 ? 1 : -1);
        }
    }
    t.balloons += std::chrono::duration<double>(Clock::now() - balloonStart).count();
    return sheet;
}

} // namespace ostrana
