#pragma once
// IGridOwner: what the two grids of the main dialog ask of the dialog that holds them. The main
// dialog implements it; tests use a small fake. The grids keep no model data: every row refers by
// index to the current variation's axes (axes grid) or the current axis's entities (entities grid).

#include "splinta/engine/AutoPercentages.h"

#include <cstdint>

class CCurrentVariation;
class CExplodeAxis;
class CMyGridAxes;
class CMyGridEntities;

class IGridOwner {
public:
    virtual ~IGridOwner() = default;

    // The current variation (its axes, the set of variations with the modified flag).
    virtual CCurrentVariation& Variation() = 0;
    virtual CMyGridAxes& AxesGrid() = 0;
    virtual CMyGridEntities& EntitiesGrid() = 0;

    // The animation run's state; a click into a grid while a run is in progress only asks the run
    // to stop (AnimState 4).
    virtual int AnimState() const = 0;
    virtual void RequestAnimationStop() = 0;
    // The dialog's control-state update.
    virtual void UpdateControls() = 0;
    // Host colour indices of the options "ColHilightAxis" and "ColHilightEntity".
    virtual uint8_t AxisHighlightColour() const = 0;
    virtual uint8_t EntityHighlightColour() const = 0;
    // Hides the dialog window while the user picks in the drawing, and shows it again.
    virtual void ShowDialogWindow(bool show) = 0;

    // The small dialogs the grids open, with the dialog as their parent.
    // Point (vectorMode false) or direction; x, y, z written on OK. True on OK or after a pick.
    virtual bool EditPointData(bool vectorMode, double& x, double& y, double& z) = 0;
    // Decides the group parent of an entity of axis; writes its element ID into parentId on true.
    virtual bool SelectGroupParent(CExplodeAxis& axis, int32_t& parentId) = 0;
    // The start and end question of "Automatically assign percentages".
    virtual IAssignOptions& AssignOptions() = 0;
    // The command "Explode automatically..." (the axes grid's menu).
    virtual void ExplodeAutomatically() = 0;

    // What every grid does first with a user's action: true while a run is in progress, which is
    // then asked to stop, so the action does nothing else.
    bool StopRunIfRunning();
    // A grid edit changed stored data: without the flag Cancel would drop it.
    void MarkModified();
};
