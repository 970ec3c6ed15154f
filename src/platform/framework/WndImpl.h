// Inside the framework and the grid kit only: what a CWnd holds, and the one door through which
// the toolkit enters a handler.
#pragma once

#include "ErrorBoundary.h"
#include "ModuleState.h"
#include "Wnd.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace fw {

struct CWnd::Impl {
    QPointer<QWidget> widget;
    bool ownsWidget = false; // this object created the window and destroys it
    CWnd* parent = nullptr;
    bool destroyPending = false;
    std::map<int, std::unique_ptr<CWnd>> items;            // wrappers handed out by GetDlgItem
    std::shared_ptr<char> life = std::make_shared<char>(); // queued calls check it before they run
};

// Thrown by CDataExchange::Fail, caught by CDialog::UpdateData only.
struct DataExchangeFailure {};

struct WndAccess {
    static void PostNcDestroy(CWnd& w) { w.PostNcDestroy(); }
};

// Makes `wnd` name `widget` (not owning it).
void AttachWidget(CWnd& wnd, QWidget* widget, CWnd* parent);
// Makes `wnd` own `widget`: it is deleted when the window is destroyed.
void AdoptWidget(CWnd& wnd, QWidget* widget, CWnd* parent);
QWidget* WidgetOf(const CWnd* wnd);

// The module's own top-level windows (its dialogs, message boxes and the help window) carry a
// mark: the focus moving to one of them is no focus loss for the module's other windows.
void MarkModuleWindow(QWidget* window);
bool IsModuleWindow(const QWidget* window);

// Makes an edit field (single- or multi-line) read-only or editable; a read-only one is drawn on
// the dialog's face, as the platform draws it.
void SetEditReadOnly(QWidget* edit, bool readOnly);

// Destroys the window now, PostNcDestroy last. Only where none of its events is being handled.
void DestroyNow(CWnd& wnd);

// Deletes a window whose object goes away. While a handler runs, the window may be the one whose
// event is being delivered: then it is hidden now and deleted once the event loop has it back.
void ReleaseWidget(QWidget* widget);

// Number of handlers being dispatched right now (over all windows).
int DispatchDepth();

void EnterDispatch();
void LeaveDispatch();

// Runs a handler: module state switched in, errors reported, and a destruction that the handler
// asked for finished once no handler is running any more.
template <class F> void Dispatch(F&& f)
{
    ModuleStateGuard state;
    EnterDispatch();
    GuardedCall(std::forward<F>(f));
    LeaveDispatch();
}

// Runs call from the event loop after the current event, unless `life` has expired by then.
void PostCall(std::weak_ptr<char> life, std::function<void()> call);

// Runs f(wnd) from the event loop after the current event, unless wnd is gone by then.
template <class F> void PostToWindow(CWnd& wnd, F&& f)
{
    CWnd* target = &wnd;
    PostCall(wnd.GetImpl().life, [target, f = std::forward<F>(f)]() mutable { f(*target); });
}

} // namespace fw
