// The small dialogs run offscreen against the real host core, with the module connected in-process:
// a test queues what the user does in each modal dialog (fw::TestResponder) and what the user picks
// in the drawing (ostrana::ScriptedInteraction), then reads the module's answers.
#pragma once

#include "platform/framework/QtTestApp.h"

#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/TestResponder.h"
#include "platform/framework/WinApp.h"
#include "support/InProcessModule.h"
#include "support/TempFolder.h"
#include "support/TranslatedTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The window of a dialog (id 0) or its control with that id.
inline QWidget* FindWidget(const fw::CDialog& d, int id)
{
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QString::number(d.Template().id) && (top == nullptr || w->isVisible()))
            top = w;
    if (top == nullptr || id == 0)
        return top;
    return top->findChild<QWidget*>(QString::number(id));
}

// Sends one left-button mouse event at p (widget coordinates) with these buttons held after it.
inline void SendMouse(QWidget* w, QPoint p, QEvent::Type type, Qt::MouseButtons held)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void ClickAt(QWidget* w, QPoint p)
{
    SendMouse(w, p, QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(w, p, QEvent::MouseButtonRelease, Qt::NoButton);
}

// Sends the mouse events of a double click at p (widget coordinates).
inline void DoubleClickAt(QWidget* w, QPoint p)
{
    ClickAt(w, p);
    SendMouse(w, p, QEvent::MouseButtonDblClick, Qt::LeftButton);
    SendMouse(w, p, QEvent::MouseButtonRelease, Qt::NoButton);
}

// Presses the button as the user does.
inline void Click(const fw::CDialog& d, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(FindWidget(d, id));
    ASSERT_NE(button, nullptr) << "button " << id;
    button->click();
}

// An application object with a per-user profile of its own, removed afterwards.
class TestProfile {
public:
    TestProfile() : m_app(AppName().c_str()) { m_app.SetRegistryKey("QuendalTest"); }
    ~TestProfile()
    {
        std::error_code ignored;
        std::filesystem::remove(File(), ignored);
    }
    TestProfile(const TestProfile&) = delete;
    TestProfile& operator=(const TestProfile&) = delete;
    fw::CWinApp& App() { return m_app; }

private:
    static std::string AppName() { return "SplintaDialogsTest-" + std::to_string(getpid()); }
    static std::string File()
    {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        const std::string base =
            xdg != nullptr && *xdg != 0 ? xdg : std::string(home ? home : ".") + "/.config";
        return base + "/QuendalTest/" + AppName() + ".conf";
    }
    fw::CWinApp m_app;
};

// The scripted user, telling the test when a point is asked for.
class HookedScript : public ostrana::ScriptedInteraction {
public:
    std::optional<ostrana::Vec3> PickPoint(const ostrana::Drawing& drawing, uint16_t mode) override
    {
        if (onPick)
            onPick();
        return ScriptedInteraction::PickPoint(drawing, mode);
    }
    std::function<void()> onPick;
};

class DialogTest : public ::testing::Test {
protected:
    DialogTest() { m_host.SetInteraction(&m_script); }

    support::ScratchFolder m_folder{"splinta-dialogs"}; // first: the host takes it as its working folder
    ostrana::Host m_host;
    support::InProcessModule m_module{m_host};
    HookedScript m_script;
    fw::TestResponder m_responder;
};
