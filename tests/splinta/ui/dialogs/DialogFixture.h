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
#include "splinta/persistence/AppSettings.h"
#include "splinta/plugin/Entry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

// Sends the mouse events of a double click at p (widget coordinates).
inline void DoubleClickAt(QWidget* w, QPoint p)
{
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

inline void ClickAt(QWidget* w, QPoint p)
{
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// Presses the button as the user does.
inline void Click(const fw::CDialog& d, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(FindWidget(d, id));
    ASSERT_NE(button, nullptr) << "button " << id;
    button->click();
}

// A folder of its own, the current directory while it lives (the host's working folder).
class TempFolder {
public:
    TempFolder()
        : m_previous(std::filesystem::current_path()),
          m_path(std::filesystem::temp_directory_path() /
                 ("splinta-dialogs-" + std::to_string(getpid()) + "-" + std::to_string(++Counter())))
    {
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

// While it lives, Translate answers from a settings file of one language with these texts.
class TranslatedTexts {
public:
    explicit TranslatedTexts(std::initializer_list<std::pair<const char*, const char*>> texts)
        : m_path(std::filesystem::current_path() / "texts.ini"), m_previous(GetAppSettings())
    {
        std::ofstream out(m_path, std::ios::binary);
        out << "[Settings]\nLanguage=German\n[German]\n";
        for (const auto& [key, value] : texts)
            out << '"' << key << "\" = \"" << value << "\"\n";
        out.close();
        m_settings = std::make_unique<CAppSettings>(m_path.string());
        SetAppSettings(m_settings.get());
    }
    ~TranslatedTexts() { SetAppSettings(m_previous); }
    TranslatedTexts(const TranslatedTexts&) = delete;
    TranslatedTexts& operator=(const TranslatedTexts&) = delete;

private:
    std::filesystem::path m_path;
    CAppSettings* m_previous;
    std::unique_ptr<CAppSettings> m_settings;
};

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
    DialogTest()
    {
        m_host.SetInteraction(&m_script);
        m_host.ConnectEntry(&SplintaEntry);
    }

    TempFolder m_folder; // first: the host takes the current directory as its working folder
    ostrana::Host m_host;
    HookedScript m_script;
    fw::TestResponder m_responder;
};
