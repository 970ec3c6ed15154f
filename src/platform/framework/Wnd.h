// A window as the module sees it: a handle to a toolkit window plus the handlers that the
// framework calls for it. Several CWnd objects may name the same window (a control reached through
// GetDlgItem and one bound with DDX_Control); only the object that created a window destroys it.
// Every handler is entered inside the error boundary and with the module's state switched in.
#pragma once

#include "Rect.h"

#include <memory>
#include <string>

namespace fw {

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // True while the object names a live window.
    bool IsWindow() const;
    int GetDlgCtrlID() const;
    // The window that holds this one (the dialog of a control), or null.
    CWnd* GetParent() const;
    // The control with this id inside this window, or null.
    CWnd* GetDlgItem(int id) const;

    void ShowWindow(int cmd);
    bool IsWindowVisible() const;
    void EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    // Texts are Windows-1252.
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;

    // Outer rectangle in screen coordinates; client rectangle at (0, 0).
    CRect GetWindowRect() const;
    CRect GetClientRect() const;
    // Rectangle in the parent's client coordinates.
    void MoveWindow(const CRect& rect, bool repaint = true);
    void ClientToScreen(CPoint& point) const;
    void ScreenToClient(CPoint& point) const;
    void SetFocus();
    // Raises a top-level window above the others and makes it the active one.
    void SetForegroundWindow();
    void Invalidate();
    void UpdateWindow();

    // Queues a command to this window: OnCommand(id) runs after the current handler has returned.
    void PostCommand(int id);

    // Destroys the window. The last step, PostNcDestroy, never runs while a handler is being
    // dispatched: from inside one the window is hidden at once and destroyed after the handler.
    bool DestroyWindow();

    // Handlers. Defaults do nothing; OnCommand answers whether it handled the command.
    virtual bool OnCommand(int id);
    virtual void OnHScroll(unsigned code, unsigned position, CWnd* scrollBar);
    virtual void OnComboNotify(int id, unsigned code);
    // The window became or stopped being the one with the keyboard focus.
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    // The client area has a new size (pixels).
    virtual void OnSize(int cx, int cy);

    struct Impl;
    Impl& GetImpl() const { return *m_impl; }

protected:
    // The final step of window destruction. A heap-allocated modeless window may delete itself here.
    virtual void PostNcDestroy();

private:
    friend struct WndAccess;
    std::unique_ptr<Impl> m_impl;
};

} // namespace fw
