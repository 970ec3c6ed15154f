/*
 * Plans an explosion of bodies and turns it into a variation with a report.
 * ExplodeAutomaticallyAsked gets the settings and the body handles from the user and passes them
 * to ExplodeAutomatically, which reads meshes through CollectBodies, plans the moves, sorts them
 * onto axes and proves the finished variation in both run modes. From the collection on, a body is
 * known by its index in the planned list, which the scene, the plan and the offsets share; handles
 * come back only when the result is filled. The current variations change only after an
 * uncancelled run.
 */
#include "splinta/engine/AutoExplode.h"

#include "splinta/engine/ExplosionComputation.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/settings/FillNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <strings.h>

namespace {

// Triangles asked per host call: 1.2 MB of doubles, whatever the body's size.
constexpr uint32_t kChunk = 16384;
// Most triangles a body keeps for planning.
constexpr size_t kBudget = 20000;

// Borrows the caller's vector, which must outlive the host call that fills it.
struct EnumerateContext {
    std::vector<uint32_t>* handles;
};

// The record the host fills, with the caller's context right behind it.
struct EnumerateBuffer {
    _entity record;
    EnumerateContext context;
    uint8_t outputArea[64];
};
// The callback reaches the context only through this layout, so a change in the size of _entity
// has to stop the build here.
static_assert(offsetof(EnumerateBuffer, context) == 332);

// No exception leaves a callback: a push that fails to allocate ends the collection.
extern "C" uint32_t CollectBodyCallback(uint32_t address)
{
    // The host hands over the record's address as a 32-bit number. The record is the first member,
    // so the same address is that of the whole buffer, context included.
    auto* buffer = reinterpret_cast<EnumerateBuffer*>(static_cast<uintptr_t>(address));
    if (buffer->record.m_type == kBodyType)
        buffer->context.handles->push_back(buffer->record.m_handle);
    return 0;
}

// The body's extent as a box of 12 triangles in world coordinates, placed by the host.
bool ExtentBox(const _entity& record, ReducedMesh_t& mesh)
{
    MatrixRecord_t placement;
    double corners[6] = {};
    if (GetBodyExtent(record.m_data, &placement, corners) == 0)
        return false;
    const MatrixRecord_t identity;
    // The bits of k choose the corner: bit 0 takes the second x, bit 1 the second y, bit 2 the
    // second z. For k = 5 that is corners[3], corners[1], corners[5]. The face table below depends
    // on this numbering.
    for (int k = 0; k < 8; ++k) {
        const double local[3] = {corners[(k & 1) ? 3 : 0], corners[(k & 2) ? 4 : 1],
                                 corners[(k & 4) ? 5 : 2]};
        double world[3] = {};
        BodyPointToWorld(local, &placement, &identity, world);
        mesh.vertices.push_back({world[0], world[1], world[2]});
    }
    // Two triangles for each side of the box, wound so that their normals point outwards when the
    // first three corner values are the lower ones. Swapping two indices would turn a face inside
    // out.
    static const uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces)
        mesh.triangles.push_back({f[0], f[1], f[2]});
    return true;
}

// Runs inside RunInteractive, which passes on the address of the buffer prepared by
// SelectedBodies. The filter is set before the selection starts so that it applies to it.
extern "C" uint32_t SelectBodiesCallback(uint32_t address)
{
    auto* buffer = reinterpret_cast<EnumerateBuffer*>(static_cast<uintptr_t>(address));
    SetSelectionFilter(1u << kBodyType, 0);
    SelectEntities(&CollectBodyCallback, buffer, buffer->outputArea);
    return 0;
}

} // namespace

// The handles and the buffer live in this stack frame, and the callbacks write to them through raw
// addresses, so the interaction must be over before the function returns.
std::vector<uint32_t> SelectedBodies()
{
    std::vector<uint32_t> handles;
    EnumerateBuffer buffer{};
    buffer.context.handles = &handles;
    RunInteractive(&SelectBodiesCallback, HostAddress(&buffer));
    return handles;
}

std::vector<uint32_t> VisibleBodies()
{
    std::vector<uint32_t> all;
    EnumerateBuffer buffer{};
    buffer.context.handles = &all;
    // The handles are gathered first and queried afterwards, which keeps the triangle calls out of
    // the enumeration callback.
    EnumerateEntities(1u << kBodyType, 0, &CollectBodyCallback, &buffer, 0, 0, 0);
    std::vector<uint32_t> shown;
    for (uint32_t h : all) {
        BodyTriangleInfo_t info{};
        // Asking for 0 triangles without a buffer fetches only the flags. A body whose query fails
        // counts as shown, so it is kept rather than silently dropped.
        if (GetBodyTriangles(h, 0, 0, nullptr, &info) == 0 || (info.flags & kBodyShown))
            shown.push_back(h);
    }
    return shown;
}

std::vector<PlanBody_t> CollectBodies(const std::vector<uint32_t>& handles, std::vector<uint32_t>& kept,
                                      bool& extentOnly, const PlanProgress& progress)
{
    // kept runs parallel to the returned list: kept[i] is the handle of bodies[i]. Unreadable
    // handles and entities of another type go into neither, so both can be shorter than handles.
    kept.clear();
    std::vector<PlanBody_t> bodies;
    std::vector<double> buffer;
    extentOnly = false;
    for (size_t i = 0; i < handles.size(); ++i) {
        if (progress && !progress(static_cast<double>(i) / std::max<size_t>(handles.size(), 1)))
            return {};
        PlanBody_t body;
        _entity record{};
        if (ReadEntity(handles[i], &record, nullptr, 0, nullptr) == 0 || record.m_type != kBodyType)
            continue;
        ReducedMesh_t box;
        const bool hasBox = ExtentBox(record, box);
        BodyTriangleInfo_t info{};
        // This first call takes no triangles; it gets the total, the part key and the assembly
        // path.
        if (GetBodyTriangles(handles[i], 0, 0, nullptr, &info) != 0 && info.total > 0) {
            // The size handed to the reducer; 1 stands in when the host gives no extent.
            double diagonal = 1;
            if (hasBox) {
                double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
                for (const auto& v : box.vertices)
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], v[k]);
                        hi[k] = std::max(hi[k], v[k]);
                    }
                diagonal = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
            }
            CMeshReducer reducer(diagonal, kBudget);
            buffer.resize(size_t(kChunk) * 9);
            bool complete = true;
            // Advances by what the host wrote, not by what was asked. With 40000 triangles and
            // full pieces the calls start at 0, 16384 and 32768, and the last one brings 7232.
            for (uint32_t first = 0; first < info.total;) {
                BodyTriangleInfo_t piece{};
                // A piece of 0 triangles would repeat this loop for ever, and more than kChunk
                // would not fit the buffer, which has room for 9 doubles per triangle.
                if (GetBodyTriangles(handles[i], first, kChunk, buffer.data(), &piece) == 0 ||
                    piece.written == 0 || piece.written > kChunk) {
                    complete = false;
                    break;
                }
                reducer.Add(buffer.data(), piece.written);
                first += piece.written;
            }
            // A mesh read only in part is thrown away as a whole: planning with missing faces
            // could find a way out through material. The body then falls back to its extent box.
            if (complete) {
                body.mesh = reducer.Take();
                body.partKey = info.partKey;
                // The path is cut to 8 entries, however deep the host says the body lies.
                body.assemblyPath.assign(info.path, info.path + std::min<uint32_t>(info.depth, 8));
            }
        }
        if (body.mesh.triangles.empty()) {
            // No triangles from the host: the extent stands for the body.
            if (!hasBox)
                continue;
            body.mesh = box;
            body.extentOnly = true;
            extentOnly = true;
        }
        bodies.push_back(std::move(body));
        kept.push_back(handles[i]);
    }
    buffer.clear();
    buffer.shrink_to_fit();
    return bodies;
}

// Reads the offsets back from the variation instead of the plan, so that the proof covers what was
// stored, including bodies that did not get onto an axis. The result follows the order of bodies,
// with zero for a handle found on no axis; of two entries with one handle the later counts.
std::vector<PlanVector> ExplodedOffsets(CVariant& variant, const std::vector<uint32_t>& bodies)
{
    std::map<uint32_t, PlanVector> byHandle;
    for (CExplodeAxis& axis : variant.m_axes)
        for (const CExplodingEntity& e : axis.m_entities) {
            const CVector3D d = TranslationAt(TermsOf(axis, e), 100);
            byHandle[e.m_handle] = PlanVector(d.m_x, d.m_y, d.m_z);
        }
    std::vector<PlanVector> offsets;
    for (uint32_t h : bodies) {
        auto it = byHandle.find(h);
        offsets.push_back(it == byHandle.end() ? PlanVector::Zero() : it->second);
    }
    return offsets;
}

AutoExplodeResult_t ExplodeAutomatically(const std::vector<uint32_t>& handles,
                                         const AutoExplodeSettings_t& settings, const PlanProgress& progress)
{
    AutoExplodeResult_t result;
    // Maps a stage's own 0 to 1 onto its share of the whole: part(0.15, 0.8) reports a half-done
    // stage as 0.475. It holds progress by reference, so it must not outlive this call.
    auto part = [&](double from, double to) {
        return PlanProgress([&progress, from, to](double done) {
            return !progress || progress(from + (to - from) * std::clamp(done, 0.0, 1.0));
        });
    };
    std::vector<uint32_t> planned;
    std::vector<PlanBody_t> bodies = CollectBodies(handles, planned, result.extentOnly, part(0.0, 0.15));
    // CollectBodies shows a cancel only by an empty list, while planned may already hold handles.
    // So the callback is asked again here, and must keep answering false once it has.
    if (progress && !progress(0.15)) {
        result.cancelled = true;
        return result;
    }
    // The scene takes over the meshes; from here planned is the only link from an index back to a
    // handle.
    CPlanningScene scene(std::move(bodies));
    PlanOptions_t options;
    options.principalAxes = settings.principalAxes;
    options.unitsFirst = settings.unitsFirst;
    options.gapShare = std::max(settings.gapPercent, 0.0) / 100.0;
    // The planner wants the base as an index. If the handle matches none of the collected bodies,
    // options.base keeps its default.
    for (size_t i = 0; i < planned.size(); ++i)
        if (planned[i] == settings.baseHandle)
            options.base = static_cast<int>(i);
    const Plan_t plan = PlanExplosion(scene, options, part(0.15, 0.8));
    if (plan.cancelled) {
        result.cancelled = true;
        return result;
    }

    // The variation: a body moving along a direction goes on the axis of that direction (a
    // standard axis where it is one), at its share of the axis's longest travel.
    CVariant& variant = result.variant;
    variant.m_name = settings.name;
    std::map<int, double> longest;
    std::vector<int> axisOf(planned.size(), -1);
    int added = 0;
    for (size_t i = 0; i < planned.size(); ++i) {
        const PlanVector& d = plan.bodies[i].displacement;
        if (plan.bodies[i].stuck || d.norm() <= 0)
            continue;
        const PlanVector u = d.normalized();
        int found = -1;
        for (int a = 0; a < variant.m_axes.GetSize() && found < 0; ++a) {
            const CExplodeAxis& axis = variant.m_axes[a];
            const PlanVector v(axis.m_vector.m_x, axis.m_vector.m_y, axis.m_vector.m_z);
            // Unit vectors are compared with their sign, so opposite directions, whose difference
            // has length 2, get separate axes. Bodies with the same direction share one.
            if (axis.m_kind == KIND_AXIS && v.norm() > 0 && (v.normalized() - u).norm() < 1e-9)
                found = a;
        }
        if (found < 0) {
            CExplodeAxis axis;
            axis.m_name = Translate("Automatic direction") + " " + std::to_string(++added);
            axis.m_vector = CVector3D(u.x(), u.y(), u.z());
            variant.m_axes.Add(axis);
            found = variant.m_axes.GetSize() - 1;
        }
        axisOf[i] = found;
        // A missing entry starts at 0, so the first body on an axis sets its length and later ones
        // can only raise it.
        longest[found] = std::max(longest[found], d.norm());
    }
    // The lengths must be set before the next loop, which divides by them. Only axes with at least
    // one travel above zero are in the map, so none of these divisors is 0.
    for (auto [a, length] : longest)
        variant.m_axes[a].m_length = length;
    for (size_t i = 0; i < planned.size(); ++i) {
        if (axisOf[i] < 0)
            continue;
        _entity record{};
        if (ReadEntity(planned[i], &record, nullptr, 0, nullptr) == 0)
            continue;
        CExplodingEntity e;
        if (!e.InitFromRecord(record))
            continue;
        e.m_handle = planned[i];
        CExplodeAxis& axis = variant.m_axes[axisOf[i]];
        // Bodies travelling 50 and 200 on one axis give it length 200 and get 25 and 100 percent.
        e.m_percentage = 100.0 * plan.bodies[i].displacement.norm() / axis.m_length;
        axis.m_entities.Add(e);
        // Counts the bodies really entered on an axis; one that could not be read or initialised
        // above is left out and stays put in the proof as well.
        ++result.moved;
    }
    result.bodies = planned.size();
    for (size_t i : plan.stuck)
        result.stuck.push_back(planned[i]);
    // Ranks count from 0, so a highest rank of 2 means 3 levels.
    const std::vector<int> levels = plan.LevelRanks();
    result.levels =
        levels.empty() ? 0 : static_cast<size_t>(*std::max_element(levels.begin(), levels.end()) + 1);

    // The proof of what the variation's run gives, both ways of running it.
    const std::vector<PlanVector> offsets = ExplodedOffsets(variant, planned);
    // Element IDs may have been given to bodies by now: from here on the work is not cancelled, so
    // that a Cancel leaves the drawing as it was.
    auto shown = [&](double from, double to) {
        // Passes the progress on for display but ignores the answer and returns true, so the proof
        // runs to its end.
        return PlanProgress([&progress, from, to](double done) {
            if (progress)
                progress(from + (to - from) * std::clamp(done, 0.0, 1.0));
            return true;
        });
    };
    result.simultaneous =
        ProveRun(scene, offsets, levels, RunMode_t::Simultaneous, plan.gap, shown(0.8, 0.9));
    result.steps = ProveRun(scene, offsets, levels, RunMode_t::Steps, plan.gap, shown(0.9, 1.0));
    // The proofs name bodies by index; the swap to handles must happen once only, as a handle is
    // no valid index into planned.
    for (ProofResult_t* p : {&result.simultaneous, &result.steps}) {
        for (auto& c : p->clashes) {
            c.a = planned[c.a];
            c.b = planned[c.b];
        }
        for (auto& t : p->tooClose) {
            t.a = planned[t.a];
            t.b = planned[t.b];
        }
    }
    return result;
}

// Compares without regard to case: with "automatic" and "Automatic-2" present the proposal is
// "Automatic-3". The numbering starts at 2 because the plain name counts as the first.
std::string ProposedAutoExplodeName(const CSetOfVariants& variants)
{
    auto taken = [&](const std::string& name) {
        for (const CVariant& v : variants)
            if (strcasecmp(v.m_name.c_str(), name.c_str()) == 0)
                return true;
        return false;
    };
    std::string name = "Automatic";
    for (int k = 2; taken(name); ++k)
        name = "Automatic-" + std::to_string(k);
    return name;
}

// True only when a variation was added. Leaving the settings, picking no base body, finding no
// bodies or cancelling the run all end with false and leave the current variations as they were.
bool ExplodeAutomaticallyAsked(CCurrentVariation& current, IAutoExplodeUser& user)
{
    AutoExplodeSettings_t settings;
    settings.name = ProposedAutoExplodeName(current.Variants());
    bool pickBase = false;
    if (!user.AskAutoExplodeSettings(settings, pickBase))
        return false;
    // Handle 0 from the pick means that no base was chosen, and the whole command ends rather than
    // going on without one.
    if (pickBase && (settings.baseHandle = user.PickBaseBody()) == 0)
        return false;
    const std::vector<uint32_t> bodies = settings.selectionOnly ? user.SelectBodies() : VisibleBodies();
    if (bodies.empty()) {
        user.ShowAutoExplodeReport(Translate("There are no bodies to explode."));
        return false;
    }
    user.BeginProgress();
    AutoExplodeResult_t result =
        ExplodeAutomatically(bodies, settings, [&user](double done) { return user.ShowProgress(done); });
    // Comes before the check for a cancel so that the progress display is closed on both ways out.
    user.EndProgress();
    if (result.cancelled)
        return false;
    current.AddVariation(result.variant);
    user.ShowAutoExplodeReport(DescribeAutoExplode(result));
    return true;
}

namespace {

// A body by its element ID: the names of a drawing's parts are the host's.
std::string BodyLabel(uint32_t handle)
{
    MyAppData_t record = MakeElementIdRecord();
    char text[32];
    // An element ID is shown as eight hex digits, such as #00001A2B; a body without one is shown
    // by its handle in decimal.
    if (GetEntityAppData(handle, AppDataId, &record, 8) != 0)
        std::snprintf(text, sizeof text, "#%08X", record.elementId);
    else
        std::snprintf(text, sizeof text, "#%u", handle);
    return text;
}
} // namespace

// The totals and the two check results are in each report; the other lines appear only when there
// is something to tell.
std::string DescribeAutoExplode(const AutoExplodeResult_t& r)
{
    auto ll = [](size_t n) { return static_cast<long long>(n); };
    std::string text =
        FillNumbers(Translate("Automatic explosion: %d bodies, %d of them moved in %d levels."),
                    {ll(r.bodies), ll(r.moved), ll(r.levels)});
    if (r.extentOnly)
        text += "\n" +
                Translate("The host gives no triangles of the bodies: the explosion was planned from their "
                          "extents only.");
    if (!r.stuck.empty()) {
        std::string list;
        for (uint32_t h : r.stuck)
            list += (list.empty() ? "" : ", ") + BodyLabel(h);
        text +=
            "\n" + Translate("No straight move frees these bodies; they stay where they are:") + " " + list;
    }
    const std::string passed = Translate("passed"), failed = Translate("failed");
    text += "\n" + Translate("Check of the run at 50 moments, all bodies moving at once:") + " " +
            (r.simultaneous.Passed() ? passed : failed);
    text += "\n" + Translate("Check of the run at 50 moments, level after level:") + " " +
            (r.steps.Passed() ? passed : failed);
    // Adds up the clashes of both runs, so a pair that collides in each of them counts twice;
    // hence the wording in times, not pairs.
    if (!r.simultaneous.clashes.empty() || !r.steps.clashes.empty())
        text += "\n" + FillNumbers(Translate("Bodies that pass through each other: %d times."),
                                   {ll(r.simultaneous.clashes.size() + r.steps.clashes.size())});
    // One run is enough for this count, since both proofs were given the same final offsets. The
    // overlaps at rest below are likewise taken from one run.
    if (!r.simultaneous.tooClose.empty())
        text += "\n" + FillNumbers(Translate("Touching bodies closer than the gap at the end: %d pairs."),
                                   {ll(r.simultaneous.tooClose.size())});
    if (r.simultaneous.restOverlaps > 0)
        text +=
            "\n" + FillNumbers(
                       Translate("%d pairs of bodies overlap already at rest; their paths were not checked."),
                       {ll(r.simultaneous.restOverlaps)});
    return text;
}
