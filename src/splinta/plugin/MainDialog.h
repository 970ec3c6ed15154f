// The module's one modeless main dialog as the plug-in frame sees it: a slot holding at most one
// dialog, created on the first command start from a factory the user-interface layer registers,
// shown again on later ones, and released when the host closes the module or the dialog closes
// itself. Without a registered factory the command start opens nothing.
#pragma once

class IMainDialog {
public:
    // Deleting the dialog also destroys its window if it still has one.
    virtual ~IMainDialog() = default;
    // Creates the modeless window from the dialog template, with no parent window. False: no window.
    virtual bool Create(unsigned templateId) = 0;
    // Shows the window in the normal show state, also when it is hidden.
    virtual void Show() = 0;
    virtual void Enable(bool enable) = 0;
    // The window's default destroy step, without any question or saving; must not delete the object
    // (ReleaseMainDialog is harmless here: the slot is already cleared).
    virtual void DestroyWindow() = 0;
};

using MainDialogFactory = IMainDialog* (*)();

inline constexpr unsigned MainDialogTemplate = 3000;

// Registered once by the user-interface layer; null unregisters.
void RegisterMainDialogFactory(MainDialogFactory factory);

// The dialog in the slot, or null.
IMainDialog* GetMainDialog();

// Command start: creates the dialog if the slot is empty (and a factory is registered), then shows it.
void OpenMainDialog();

// Host notifications 4 and 5: destroys the window, deletes the dialog, empties the slot.
void CloseMainDialog();

// The dialog's own last step of window destruction (after Close or Cancel): deletes the dialog and
// empties the slot, so that the next command start builds a fresh one. Ignores a dialog the slot does
// not hold.
void ReleaseMainDialog(IMainDialog* dialog);
