#pragma once
// What the animation run needs of the main dialog that owns it. The dialog implements this; the
// run only changes its own state and calls these at the moments the run defines.

class IAnimationDialog {
public:
    virtual ~IAnimationDialog() = default;

    // The dialog's control-state update (enables its controls by the run's state, refills the
    // variation box).
    virtual void UpdateControls() = 0;
    // Moves the slider's thumb to position and redraws it; no scroll message follows.
    virtual void SetSliderPosition(int position) = 0;
    // Shows the "2D Elements" warning modally; true when it was left with OK.
    virtual bool Confirm2dElements() = 0;
    // Posts the command (Close 3006 or Cancel 2) to the dialog; it is handled after the current
    // handler has returned, as if pressed while no run is in progress.
    virtual void PostCommand(int commandId) = 0;
    // Before a run is prepared: the axes grid drops its current axis (highlights off, markers cleared).
    virtual void DeselectAxis() = 0;
    // The reconnection at the start of a run changed the current variation: the axes grid shows it
    // afresh (snapshot already taken, refill, redraw, first row current, column widths).
    virtual void ShowVariationAfresh() = 0;
    // After a run: the axes grid's side-heading click with row -1 and then with the current axis row,
    // which reloads the entities grid and the highlights.
    virtual void RefreshGridsAfterRun() = 0;
};
