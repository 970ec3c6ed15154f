/*
 * Turns the module's run into a film in three passes. TrackRun steps the run through whole
 * percentages and keeps the drawn state of each; PlanFilm then fixes a percentage and a camera for
 * every frame; MakeFilm finally renders the frames one by one into a FrameSink. Frames take their
 * placements from the RunTrack by interpolation, which is why states[p] must be the state at p
 * percent. The points of all states are gathered before planning, because one centre and one
 * height serve the whole film.
 */
#include "host/app/Film.h"

#include "host/app/DrawingView.h"
#include "host/app/FrameSink.h"
#include "host/app/Framing.h"
#include "host/app/HostWindow.h"
#include "host/app/ModuleDriver.h"
#include "host/app/ViewProjection.h"
#include "host/core/ExplodeRoutes.h"
#include "host/core/Host.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ostrana {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Slow in and out: the travel's share at a share of its time.
double Eased(double t)
{
    // Flat at both ends, so the motion starts and stops without a jerk: 0.25 gives 0.15625, 0.5
    // gives 0.5 and 1 gives 1.
    return t * t * (3 - 2 * t);
}

Mat4 Between(const Mat4& a, const Mat4& b, double f)
{
    Mat4 m = a;
    // Element by element: exact for a shift, an approximation where the two rotations differ.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = a.m[r][c] + (b.m[r][c] - a.m[r][c]) * f;
    return m;
}

} // namespace

DrawnState RunTrack::At(double percent) const
{
    if (states.empty())
        return {};
    // The index is the percentage, so 37.25 blends states 37 and 38 with f 0.25; values outside
    // the track take its first or last state.
    const double p = std::clamp(percent, 0.0, double(states.size() - 1));
    const size_t lo = static_cast<size_t>(std::floor(p));
    const size_t hi = std::min(lo + 1, states.size() - 1);
    const double f = p - double(lo);
    if (f <= 0 || lo == hi)
        return states[lo];
    DrawnState out;
    out.placements.reserve(states[lo].placements.size());
    for (const auto& [serial, a] : states[lo].placements) {
        // A body missing from the upper state keeps its lower placement; one found only in the
        // upper state appears when that percentage is reached.
        const Mat4* b = states[hi].Find(serial);
        out.placements.emplace(serial, b ? Between(a, *b, f) : a);
    }
    return out;
}

std::vector<FilmFrame> PlanFilm(const FilmOptions& o, const Camera& base, const std::vector<Vec3>& points)
{
    const int fps = std::max(o.framesPerSecond, 1);
    auto frames = [&](double seconds) { return std::max(0, static_cast<int>(std::lround(seconds * fps))); };
    // The default times at 30 frames per second give 15, 120 and 30 frames. Travel is at least 1
    // because move divides by it.
    const int holdStart = frames(o.holdStart), travel = std::max(frames(o.seconds), 1),
              holdEnd = frames(o.holdEnd);
    const double end = std::clamp(o.endPercent, 0, 100);
    std::vector<double> percents;
    for (int i = 0; i < holdStart; ++i)
        percents.push_back(0);
    auto move = [&](double from, double to) {
        // Both ends are included, so a travel of 120 adds 121 frames and the default film has 15 +
        // 121 + 30 = 166.
        for (int i = 0; i <= travel; ++i) {
            const double t = double(i) / travel;
            percents.push_back(from + (to - from) * (o.ease ? Eased(t) : t));
        }
    };
    move(0, end);
    for (int i = 0; i < holdEnd; ++i)
        percents.push_back(end);
    if (o.assemble) {
        move(end, 0);
        for (int i = 0; i < holdStart; ++i)
            percents.push_back(0);
    }

    // One target for the whole film, the centre of everything ever drawn; one height, the largest
    // any frame's direction needs, so that the frame neither jumps nor breathes.
    Camera start = base;
    std::vector<FilmFrame> out;
    out.reserve(percents.size());
    const double turn = o.orbitDegrees * Pi / 180;
    for (size_t i = 0; i < percents.size(); ++i) {
        Camera c = start;
        // Each turn starts from the base camera, so rounding does not add up, and dividing by size
        // - 1 gives the last frame the full angle.
        if (turn != 0 && percents.size() > 1)
            OrbitCamera(c, turn * double(i) / double(percents.size() - 1), 0);
        out.push_back(FilmFrame{percents[i], c});
    }
    if (points.empty())
        return out;
    Vec3 lo = points.front(), hi = lo;
    for (const Vec3& q : points) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    const Vec3 centre = (lo + hi) * 0.5;
    const double aspect = double(std::max(o.size.width(), 1)) / std::max(o.size.height(), 1);
    // The margin comes off both sides: 0.1 leaves 0.8 of the picture, so fill is 1.25. It has to
    // stay below 0.5.
    const double fill = 1 / (1 - 2 * o.look.margin);
    double height = 1;
    for (FilmFrame& f : out) {
        const Vec3 offset = f.camera.eye - f.camera.target;
        f.camera.target = centre;
        f.camera.eye = centre + offset;
        // Only its three axes are used, to measure how far the points reach from the centre
        // sideways, up and in depth.
        ViewProjection p(f.camera, 1000, 1000);
        double r = 0, u = 0, depth = 0;
        for (const Vec3& q : points) {
            const Vec3 d = q - centre;
            r = std::max(r, std::fabs(d.Dot(p.Right())));
            u = std::max(u, std::fabs(d.Dot(p.Up())));
            depth = std::max(depth, std::fabs(d.Dot(p.Forward())));
        }
        // Half extents are doubled, and the width is turned into a height by the aspect: at 1280
        // by 720 with fill 1.25, u 40 and r 100 ask for 100 and about 140.6, so 140.6 counts.
        height = std::max({height, 2 * u * fill, 2 * r * fill / aspect});
        // Far enough back that nothing comes in front of the eye.
        const double distance = std::max(offset.Length(), 2 * depth + f.camera.nearPlane * 10);
        f.camera.eye = centre + offset.Normalised() * distance;
    }
    // A second pass, since the largest height is known only once every frame's direction has been
    // measured.
    for (FilmFrame& f : out)
        f.camera.height = height;
    return out;
}

bool TrackRun(HostWindow& window, int endPercent, RunTrack& track, std::string* error)
{
    track.states.clear();
    std::vector<int> percents;
    // Steps of one from 0, into a cleared track, keep index and percentage equal for RunTrack::At.
    for (int p = 0; p <= endPercent; ++p)
        percents.push_back(p);
    Host& host = window.GetHost();
    return WalkRun(
        host, percents, [&](int) { track.states.push_back(CaptureDrawnState(host, nullptr)); }, error,
        &window);
}

std::vector<Vec3> TrackPoints(const HostWindow& window, const RunTrack& track)
{
    std::vector<Vec3> points;
    for (const DrawnState& s : track.states) {
        // Points repeated from state to state do no harm, as PlanFilm only looks for extremes.
        std::vector<Vec3> more = DrawnPoints(const_cast<HostWindow&>(window).GetHost(), nullptr, &s, true);
        points.insert(points.end(), more.begin(), more.end());
    }
    return points;
}

std::vector<OverlayPolyline> TrackLines(const Host& host, const RunTrack& track, double percent,
                                        const Camera& camera)
{
    std::vector<OverlayPolyline> lines;
    const Drawing& d = host.GetDrawing();
    if (!d.ShowsExplodeLines() || track.states.empty())
        return lines;
    const double minLength = ExplodeLineThreshold(camera);
    const DrawnState now = track.At(percent);
    // At 37.5 the route runs through states 0 to 37 and then to the interpolated placement. On the
    // way back the percentage falls, so the lines shorten again.
    const size_t last =
        std::min(static_cast<size_t>(std::floor(std::max(percent, 0.0))), track.states.size() - 1);
    for (const auto& [serial, e] : d.Entities()) {
        const Mat4* at = now.Find(serial);
        if (e.type != type::Body || !e.mesh || !at)
            continue;
        // From where the body sits, through where the run drew it at each percentage so far, to
        // where it is drawn now: a path axis gives a curved line.
        const Vec3 rest = e.WorldReference(), origin = e.placement.GetTranslation();
        OverlayPolyline line;
        auto add = [&](const Mat4& m) {
            // Only the shift from the entity's own placement counts. A point that repeats the last
            // one is dropped, so a body adds nothing while it waits.
            const Vec3 p = rest + (m.GetTranslation() - origin);
            if (line.points.empty() || (p - line.points.back()).Length() > 1e-9)
                line.points.push_back(p);
        };
        line.points.push_back(rest);
        for (size_t k = 0; k <= last; ++k)
            if (const Mat4* m = track.states[k].Find(serial))
                add(*m);
        add(*at);
        double length = 0;
        // Measured along the route, so a curved path counts with its full length and not just the
        // distance between its ends.
        for (size_t k = 1; k < line.points.size(); ++k)
            length += (line.points[k] - line.points[k - 1]).Length();
        if (line.points.size() >= 2 && length >= minLength)
            lines.push_back(std::move(line));
    }
    return lines;
}

bool MakeFilm(HostWindow& window, const FilmOptions& options, const std::function<bool(int, int)>& progress,
              std::string* error)
{
    RunTrack track;
    if (!TrackRun(window, options.endPercent, track, error))
        return false;
    Host& host = window.GetHost();
    const std::vector<FilmFrame> plan =
        PlanFilm(options, host.GetDrawing().GetCamera(), TrackPoints(window, track));
    // Comes after the run and the plan, so a failed run never gets as far as the output file.
    std::unique_ptr<FrameSink> sink = FrameSink::ForFile(options.path, error);
    if (!sink || !sink->Open(options.size, options.framesPerSecond, error))
        return false;
    const int total = static_cast<int>(plan.size());
    for (int i = 0; i < total; ++i) {
        const FilmFrame& f = plan[static_cast<size_t>(i)];
        const DrawnState state = track.At(f.percent);
        const std::vector<OverlayPolyline> lines = TrackLines(host, track, f.percent, f.camera);
        // The content holds addresses only, so state and lines have to live until RenderPicture
        // returns.
        PictureContent content;
        content.state = &state;
        content.camera = &f.camera;
        content.lines = &lines;
        const QImage picture = RenderPicture(window.View(), options.size, options.look, content);
        if (picture.isNull()) {
            sink->Abandon();
            *error = CannotWrite(options.path, "no picture of that size");
            return false;
        }
        if (!sink->Add(picture, error)) {
            sink->Abandon();
            return false;
        }
        // Asked after the frame is in the sink, so the count is of frames done. The cleared error
        // tells a cancel from a failure.
        if (progress && !progress(i + 1, total)) {
            sink->Abandon();
            error->clear();
            return false;
        }
    }
    return sink->Finish(error);
}

} // namespace ostrana
