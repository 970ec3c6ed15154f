#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/engine/LevelSteps.h"

#include "splinta/engine/ApplyExplosion.h"
#include "splinta/engine/ExplosionComputation.h"
#include "splinta/engine/WorkView.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/StraightenedAxes.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/Refresh.h"
#include "splinta/plugin/entities/PlacementProof.h"
#include "splinta/plugin/entities/ZorvPolyLine.h"

#include "platform/framework/ErrorBoundary.h"
#include "platform/framework/ModuleState.h"

namespace {

bool StopsTheLoop(int state)
{
    return state >= ANIM_STOP && state <= ANIM_CANCEL;
}

// Whether the module's placing by the path's placement gives the host's: compared at the path's
// two ends and at two points off the line through them, which together fix the placing of every
// point of the path's plane.
bool PlacingProven(const CZorvPolyLine& path, const MatrixRecord_t& placement)
{
    double ends[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    if (!path.PointAt(0.0, ends[0], nullptr) || !path.PointAt(1.0, ends[1], nullptr))
        return false;
    const double probes[4][3] = {{ends[0][0], ends[0][1], 0.0},
                                 {ends[1][0], ends[1][1], 0.0},
                                 {ends[0][0] + 1.0, ends[0][1], 0.0},
                                 {ends[0][0], ends[0][1] + 1.0, 0.0}};
    double host[4][3];
    for (int k = 0; k < 4; ++k)
        EntityPointToWorld(probes[k], &placement, host[k]);
    // On its own placement even a record that reads the same either way is a proof.
    return ProvePlacement(placement, probes, 4, host) != PlacementProof::Differs;
}

// The entities go back also when making the view fails on the way. One the host refuses to move
// back would stay exploded in the drawing: then the host's undo takes back every move of the run.
class RevertOnExit {
public:
    RevertOnExit(CSetOfAxes& axes, int s) : m_axes(axes), m_s(s) {}
    ~RevertOnExit()
    {
        fw::GuardedCall([&] {
            if (const int refused = RevertWorkView(m_axes, m_s); refused > 0) {
                RunHostCommand("Undo");
                ReportEntitiesNotMoved("%d entities could not be moved back: every move was undone", refused);
            }
        });
    }
    RevertOnExit(const RevertOnExit&) = delete;
    RevertOnExit& operator=(const RevertOnExit&) = delete;

private:
    CSetOfAxes& m_axes;
    int m_s;
};

} // namespace

CExplodeAnimation::CExplodeAnimation(IAnimationDialog& dialog, CCurrentVariation& variation)
    : m_dialog(dialog), m_variation(variation)
{}

bool CExplodeAnimation::IsRunningState(int state)
{
    return (state >= ANIM_PAUSED && state <= ANIM_WORK_VIEW) || state == ANIM_RELEASED;
}

// ---- handlers ----

bool CExplodeAnimation::OnHScroll(int code, int position)
{
    if (m_flatEntityCheckGuard)
        return false;
    if (m_animState == ANIM_PREPARING)
        return true;
    if (m_animState == ANIM_IDLE)
        StartAnimation(ANIM_PAUSED); // the whole run; idle again afterwards
    if ((code == kScrollThumbPosition || code == kScrollThumbTrack) && IsRunning()) {
        m_animState = ANIM_PAUSED;
        m_dialog.UpdateControls();
        m_sliderPercent = position;
    }
    if (code == kScrollEnd && IsRunning()) {
        m_animState = ANIM_RELEASED;
        m_dialog.UpdateControls();
    }
    return true;
}

void CExplodeAnimation::OnPlay()
{
    if (IsRunning())
        m_animState = ANIM_PLAYING;
    else if (m_animState == ANIM_IDLE)
        StartAnimation(ANIM_PLAYING);
}

void CExplodeAnimation::OnPause()
{
    if (IsRunning())
        m_animState = ANIM_PAUSED;
}

// The three requests act whenever a run is in progress (their buttons are disabled while idle, where
// the state would mark a run that no loop is left to end); the last press before the next step wins,
// also over a Close or Cancel pressed in the same turn.
void CExplodeAnimation::OnStop()
{
    if (m_animState != ANIM_IDLE)
        m_animState = ANIM_STOP;
}

void CExplodeAnimation::OnSaveCurrentState()
{
    if (m_animState != ANIM_IDLE)
        m_animState = ANIM_SAVE_STATE;
}

void CExplodeAnimation::OnCreateWorkView()
{
    if (m_animState == ANIM_IDLE)
        return;
    GetCurrentView(m_captureView.data());
    m_animState = ANIM_WORK_VIEW;
}

// A Close or Cancel already pressed in this loop turn still waits for the loop to end: a second
// press must not take the idle path, which would destroy the window under the running loop.
bool CExplodeAnimation::OnClose()
{
    if (!IsRunning() && !ClosePending())
        return false;
    m_animState = ANIM_CLOSE;
    return true;
}

bool CExplodeAnimation::OnCancel()
{
    if (!IsRunning() && !ClosePending())
        return false;
    m_animState = ANIM_CANCEL;
    return true;
}

// ---- start ----

bool CExplodeAnimation::HasUngroupedFlatEntities()
{
    for (const CExplodeAxis& axis : m_variation.Axes()) {
        if (!axis.m_active)
            continue;
        for (const CExplodingEntity& e : axis.m_entities)
            if (e.m_enabled && e.m_entityType != kBodyType && e.m_parentId == 0)
                return true;
    }
    return false;
}

bool CExplodeAnimation::StartAnimation(int action)
{
    if (!m_flatEntityCheckGuard && HasUngroupedFlatEntities()) {
        m_flatEntityCheckGuard = true;
        bool ok = false;
        try {
            ok = m_dialog.Confirm2dElements();
        } catch (...) {
            m_flatEntityCheckGuard = false;
            throw;
        }
        m_flatEntityCheckGuard = false;
        if (!ok)
            return false;
    }
    m_pendingAction = action;
    RunInteractive(RunAnimationCallback, HostAddress(this));
    if (m_lastAnimState == ANIM_CLOSE)
        m_dialog.PostCommand(kCloseCommandId);
    else if (m_lastAnimState == ANIM_CANCEL)
        m_dialog.PostCommand(kCancelCommandId);
    return true;
}

// ---- the run ----

void PrepareAxis(CExplodeAxis& axis, std::vector<uint32_t>& handles)
{
    for (CExplodingEntity& e : axis.m_entities) {
        e.m_transform.InitIdentity();
        e.m_animIndex = -1;
        if (e.m_handle != 0 && e.m_enabled) {
            e.m_animIndex = static_cast<int32_t>(handles.size());
            handles.push_back(e.m_handle);
        }
    }
    if (axis.m_kind == KIND_POLYLINE) {
        // Reload reads the record and placement named by the handle and copies the vertices.
        axis.m_pathPolyline.SetHandle(axis.m_pathHandle);
        axis.m_pathPolyline.Reload();
    }
}

void CExplodeAnimation::PrepareAnimation()
{
    m_dialog.DeselectAxis();
    m_sliderPercent = 0;
    TakeStraightenedAxes(); // told where they were noted
    if (m_variation.SyncForAnimation())
        m_dialog.ShowVariationAfresh();
    TellStraightenedAxes();

    CSetOfAxes& axes = m_variation.Axes();
    std::vector<uint32_t> handles;
    for (CExplodeAxis& axis : axes)
        if (axis.m_active)
            PrepareAxis(axis, handles);
    SetDynamicEntities(handles.data(), static_cast<uint32_t>(handles.size()));

    // The visiting order of every step: group parents first, each pass in axis and entity order.
    // Every entity that takes part, and every group parent of one, gets a matrix of its own.
    m_steps.clear();
    m_steps.reserve(handles.size());
    m_matrices.clear();
    m_matrices.reserve(handles.size());
    m_paths.clear();
    std::vector<std::vector<int>> matrixOf(static_cast<std::size_t>(axes.GetSize()));
    std::vector<std::vector<int>> parents(static_cast<std::size_t>(axes.GetSize()));
    std::vector<int32_t> pathOf(static_cast<std::size_t>(axes.GetSize()), -1);
    for (int a = 0; a < axes.GetSize(); ++a) {
        CExplodeAxis& axis = axes[a];
        if (!axis.m_active)
            continue;
        parents[static_cast<std::size_t>(a)] = ParentIndices(axis.m_entities);
        matrixOf[static_cast<std::size_t>(a)].assign(static_cast<std::size_t>(axis.m_entities.GetSize()), -1);
        if (axis.m_kind == KIND_POLYLINE) {
            PathRun path{&axis.m_pathPolyline, axis.m_pathPolyline.Placement(), CVector3D(), false, false};
            path.hasStart = PathPointAt(axis, 0.0, path.start);
            path.placedHere = path.hasStart && PlacingProven(*path.polyline, path.placement);
            pathOf[static_cast<std::size_t>(a)] = static_cast<int32_t>(m_paths.size());
            m_paths.push_back(path);
        }
    }
    auto matrixFor = [&](int a, int i) {
        int& slot = matrixOf[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)];
        if (slot < 0) {
            slot = static_cast<int>(m_matrices.size());
            m_matrices.emplace_back(); // the identity
        }
        return static_cast<uint32_t>(slot);
    };
    for (const bool groupParents : {true, false})
        for (int a = 0; a < axes.GetSize(); ++a) {
            const CExplodeAxis& axis = axes[a];
            if (!axis.m_active)
                continue;
            const CSetOfExplodingEntities& entities = axis.m_entities;
            const CLevelSteps levels(axis);
            for (int i = 0; i < entities.GetSize(); ++i) {
                const CExplodingEntity& e = entities[i];
                if (e.m_animIndex < 0 || e.m_groupParent != groupParents)
                    continue;
                StepEntry step{e.m_handle, 0, -1, false, DisplacementTerms{}};
                if (e.m_parentId != 0) {
                    // A child computes nothing: it draws its parent's matrix, or its own unchanged
                    // when the parent is not on the axis.
                    const int parent = parents[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)];
                    step.matrix = matrixFor(a, parent >= 0 ? parent : i);
                } else {
                    step.matrix = matrixFor(a, i);
                    step.computes = true;
                    step.level = levels.Level(e.m_percentage);
                    step.levels = levels.Count();
                    const int32_t path = pathOf[static_cast<std::size_t>(a)];
                    if (path >= 0) {
                        step.path = path;
                        step.terms.share = e.m_percentage;
                    } else {
                        step.terms = TermsOf(axis, e);
                    }
                }
                m_steps.push_back(step);
            }
        }
}

bool CExplodeAnimation::PathPoint(const PathRun& path, double t, CVector3D& world)
{
    double local[3] = {0.0, 0.0, 0.0};
    if (!path.polyline->PointAt(t, local, nullptr))
        return false;
    double w[3];
    if (path.placedHere)
        PlaceByColumns(path.placement, local, w);
    else
        path.polyline->ToWorld(local, w);
    world.SetXYZ(w[0], w[1], w[2]);
    return true;
}

uint32_t CExplodeAnimation::AnimationStep()
{
    if (m_animState == ANIM_PLAYING) {
        m_sliderPercent = (m_sliderPercent + 1) % 100;
        m_dialog.SetSliderPosition(m_sliderPercent);
    }
    // Indexes were checked when the run was prepared.
    RunMatrix* const matrices = m_matrices.data();
    const PathRun* const paths = m_paths.data();
    for (const StepEntry& step : m_steps) {
        const int s = CLevelSteps::AtLevel(step.level, step.levels, m_sliderPercent);
        MatrixRecord_t& m = matrices[step.matrix].record;
        double* const row3 = m.m_elements + 12; // the row convention's translation
        if (step.path >= 0) {
            // ComputePathDisplacement's arithmetic, with the start found once.
            const PathRun& path = paths[step.path];
            const double t = step.terms.share * (s / 100.0) / 100.0;
            CVector3D p;
            const bool on = path.hasStart && PathPoint(path, t, p);
            row3[0] = on ? p.m_x - path.start.m_x : 0.0;
            row3[1] = on ? p.m_y - path.start.m_y : 0.0;
            row3[2] = on ? p.m_z - path.start.m_z : 0.0;
        } else if (step.computes) {
            const CVector3D d = TranslationAt(step.terms, s);
            row3[0] = d.m_x;
            row3[1] = d.m_y;
            row3[2] = d.m_z;
        }
        DrawEntityTransformed(step.handle, &m);
    }
    return StopsTheLoop(m_animState) ? 2 : 0;
}

void CExplodeAnimation::ActAfterLoop()
{
    CSetOfAxes& axes = m_variation.Axes();
    if (m_animState == ANIM_SAVE_STATE) {
        SaveStateAs(axes, m_sliderPercent);
    } else if (m_animState == ANIM_WORK_VIEW) {
        int notMoved = 0;
        {
            // Set up first: a view that fails half-way still moves back what was moved.
            RevertOnExit revert(axes, m_sliderPercent);
            notMoved = ExplodeForWorkView(axes, m_sliderPercent);
            MakeWorkView(m_captureView.data());
        }
        if (notMoved > 0)
            ReportEntitiesNotMoved(
                "%d entities could not be moved: the work view shows them where they stand", notMoved);
        RequestRefresh();
    }
}

void CExplodeAnimation::FinishRun()
{
    m_lastAnimState = m_animState;
    m_animState = ANIM_IDLE;
    m_dialog.SetSliderPosition(0);
    m_steps.clear();
}

void CExplodeAnimation::RunAnimation()
{
    m_animState = ANIM_PREPARING;
    m_dialog.UpdateControls();
    bool dynamic = false;
    try {
        PrepareAnimation();
        dynamic = true;
        m_animState = m_pendingAction;
        m_dialog.UpdateControls();
        uint32_t hostWord = 0;
        RunDynamicLoop(AnimationStepCallback, HostAddress(this), &hostWord);
        SetDynamicEntities(nullptr, 0);
        dynamic = false;
        ActAfterLoop();
    } catch (...) {
        // A failed run still ends: the host draws the entities normally and the dialog is idle.
        if (dynamic)
            SetDynamicEntities(nullptr, 0);
        FinishRun();
        throw;
    }
    FinishRun();
    m_dialog.RefreshGridsAfterRun();
    m_dialog.UpdateControls();
}

extern "C" uint32_t RunAnimationCallback(uint32_t animation)
{
    fw::ModuleStateGuard state;
    auto* run = reinterpret_cast<CExplodeAnimation*>(static_cast<uintptr_t>(animation));
    fw::GuardedCall([&] { run->RunAnimation(); });
    return 0;
}

extern "C" uint32_t AnimationStepCallback(uint32_t animation)
{
    fw::ModuleStateGuard state;
    auto* run = reinterpret_cast<CExplodeAnimation*>(static_cast<uintptr_t>(animation));
    // A step that fails would fail again at every turn: end the loop.
    return fw::Guarded<uint32_t>(2u, [&] { return run->AnimationStep(); });
}
