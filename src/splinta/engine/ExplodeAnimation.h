#pragma once
// CExplodeAnimation: the animation run of the main dialog, which owns one and forwards its slider,
// ">", "||", "Stop", "Save current state as...", "Create work view", Close and Cancel to it.
//
// A run lives inside one host interaction: StartAnimation asks the host to run RunAnimation, which
// prepares the entities, hands the host AnimationStep for its dynamic loop and, after the loop,
// carries out the requested action (save the state as a part file, or make a work view). While the
// loop runs the host keeps serving the dialog, so the handlers run nested and only change AnimState;
// the next step reads it. The drawing is not changed by a run except through those two actions,
// which put every entity back.
//
// One step costs O(n) in the entities taking part, and little per entity: the visiting order, each
// child's parent, what each entity's translation is made of and each path's placement and start
// point are found once when the run is prepared (the model does not change during a run: the grids
// stop it first), and the matrices drawn stand in one array. A step draws exactly what
// ComputeTransform gives at its percentage. Points of a path are placed by the module itself only
// when the run's preparation proved that equal to the host's EntityPointToWorld on that path's
// placement; otherwise every point is the host's.

#include "splinta/engine/AnimationDialog.h"
#include "splinta/engine/ExplosionComputation.h"
#include "splinta/geometry/MatrixRecord.h"
#include "splinta/geometry/Vector3D.h"

#include <array>
#include <cstdint>
#include <vector>

class CCurrentVariation;
class CExplodeAxis;
class CZorvPolyLine;

// AnimState values.
enum AnimStateValue : int {
    ANIM_IDLE = 0,
    ANIM_PREPARING = 1,
    ANIM_PAUSED = 2,
    ANIM_PLAYING = 3,
    ANIM_STOP = 4,
    ANIM_SAVE_STATE = 5,
    ANIM_WORK_VIEW = 6,
    ANIM_CLOSE = 7,
    ANIM_CANCEL = 8,
    ANIM_RELEASED = 9, // the slider was let go: like paused
};

// Slider scroll codes the run acts on.
inline constexpr int kScrollThumbPosition = 4;
inline constexpr int kScrollThumbTrack = 5;
inline constexpr int kScrollEnd = 8;

// Commands the run posts to the dialog after a run ended by Close or Cancel.
inline constexpr int kCloseCommandId = 3006;
inline constexpr int kCancelCommandId = 2;

inline constexpr std::size_t kViewRecordSize = 120;

class CExplodeAnimation {
public:
    CExplodeAnimation(IAnimationDialog& dialog, CCurrentVariation& variation);
    CExplodeAnimation(const CExplodeAnimation&) = delete;
    CExplodeAnimation& operator=(const CExplodeAnimation&) = delete;

    int AnimState() const { return m_animState; }
    int LastAnimState() const { return m_lastAnimState; }
    int SliderPercent() const { return m_sliderPercent; }
    int PendingAction() const { return m_pendingAction; }
    const std::array<uint8_t, kViewRecordSize>& CaptureView() const { return m_captureView; }
    bool FlatEntityCheckGuard() const { return m_flatEntityCheckGuard; }

    // 2, 3, 4, 5, 6 and 9: a loop runs and a button press only changes the state.
    static bool IsRunningState(int state);
    bool IsRunning() const { return IsRunningState(m_animState); }
    // A Close or Cancel during the run waits for the loop to end (states 7 and 8).
    bool ClosePending() const { return m_animState == ANIM_CLOSE || m_animState == ANIM_CANCEL; }

    // ---- handlers ----
    // The slider's scroll message. Idle: the whole run happens inside this call. Returns whether
    // the dialog should run the default scroll handling afterwards (false while the "2D Elements"
    // warning is shown).
    bool OnHScroll(int code, int position);
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnSaveCurrentState();
    // Captures the host's current view for the work view made after the loop.
    void OnCreateWorkView();
    // During a run, or with a Close or Cancel already waiting for it to end: ends it and returns
    // true (the last one pressed is posted again after the run). Otherwise false: the dialog
    // closes or cancels as usual.
    bool OnClose();
    bool OnCancel();

    // Checks for enabled flat entities outside groups on the active axes ("2D Elements" warning,
    // whose Cancel starts nothing), then runs the whole animation inside the host. False when the
    // warning was cancelled.
    bool StartAnimation(int action);
    // True when an active axis holds an enabled entity that is no 3D body and no group child.
    bool HasUngroupedFlatEntities();

    // ---- the run (entered from the host) ----
    void RunAnimation();
    void PrepareAnimation();
    // Advances (while playing) and draws one step; 2 tells the host to end the loop, 0 to go on.
    uint32_t AnimationStep();

private:
    // One entity drawn in a step, in visiting order. Its translation at slider percentage s is
    // TranslationAt (terms, s), as ComputeTransform finds it, or on a path axis the way along the
    // path to percentage × s / 10000 of its length. A group child draws its parent's matrix and
    // computes none.
    struct StepEntry {
        uint32_t handle;
        uint32_t matrix; // index into m_matrices
        int32_t path;    // index into m_paths when the entity moves along a path, else -1
        bool computes;
        DisplacementTerms terms;   // for a path: share holds the entity's percentage
        int level = 0, levels = 1; // its level of its axis's, when levels move one after another
    };
    struct PathRun {
        const CZorvPolyLine* polyline;
        MatrixRecord_t placement; // read with the polyline when the run was prepared
        CVector3D start;          // placed by the host
        bool hasStart;
        bool placedHere; // the module's placing by the placement was proven equal to the host's
    };
    // The path's world point at t: placed by the module where that was proven, else by the host.
    static bool PathPoint(const PathRun& path, double t, CVector3D& world);
    void ActAfterLoop();
    void FinishRun();

    IAnimationDialog& m_dialog;
    CCurrentVariation& m_variation;
    int m_animState = ANIM_IDLE;
    int m_lastAnimState = ANIM_IDLE;
    int m_sliderPercent = 0;
    int m_pendingAction = ANIM_PAUSED;
    std::array<uint8_t, kViewRecordSize> m_captureView{};
    bool m_flatEntityCheckGuard = false;

    // Found by PrepareAnimation for the run: group parents first, then the others.
    std::vector<StepEntry> m_steps;
    // The matrices drawn: one per entity that takes part or is a group parent of one, each on a
    // boundary of its own so that the host's copy reads whole lines.
    struct alignas(16) RunMatrix {
        MatrixRecord_t record;
    };
    std::vector<RunMatrix> m_matrices;
    std::vector<PathRun> m_paths;
};

// Appends the handles of the axis's entities that take part (in the drawing and enabled) to the
// list, giving each its position there as animation index (-1 for the others), resets every
// transform to the identity, and reads a path axis's polyline from the drawing.
void PrepareAxis(CExplodeAxis& axis, std::vector<uint32_t>& handles);

// The callbacks handed to the host; the argument is the address of the CExplodeAnimation.
extern "C" uint32_t RunAnimationCallback(uint32_t animation);
extern "C" uint32_t AnimationStepCallback(uint32_t animation);
