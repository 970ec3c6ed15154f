// The main dialog runs offscreen against the real host core with the module connected in-process
// through its entry, the way the host starts it: command start opens it, the user's presses are
// clicks on its controls (found by id), selections and loop steps come from a script, and message
// boxes and modal dialogs take queued answers.
#pragma once

#include "platform/framework/QtTestApp.h"

#include "host/core/Host.h"
#include "host/core/Mesh.h"
#include "host/core/ScriptedInteraction.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/storage/ExplodeDataStorage.h"
#include "splinta/persistence/storage/ZorvEmbeddedFile.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/MainDialog.h"
#include "splinta/ui/DlgExplodeData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// A fresh folder that is the current directory (the host's working folder) while it lives.
class ScratchDirectory {
public:
    ScratchDirectory() : m_previous(std::filesystem::current_path())
    {
        char pattern[] = "/tmp/splinta-maindialog-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made != nullptr ? made : std::filesystem::temp_directory_path().string();
        std::filesystem::current_path(m_path);
    }
    ~ScratchDirectory()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

class MainDialogTest : public ::testing::Test {
protected:
    MainDialogTest()
    {
        RegisterExplodeDataDialog();
        m_host.SetInteraction(&m_script);
        m_host.SetDynamicStepLimit(1000); // a run that never stops fails instead of hanging
        m_script.SetEventPump([] { QApplication::processEvents(); });
        m_module = &m_host.ConnectEntry(&SplintaEntry);
        GetSetOfVariants().SetModified(false); // the module-wide set outlives every test
    }
    ~MainDialogTest() override
    {
        m_host.NotifyModules(5, 0); // closes a dialog a test left open
        QApplication::processEvents();
    }

    // Command start; the dialog in the frame's slot.
    CDlgExplodeData* Open()
    {
        m_module->RunCommand();
        QApplication::processEvents();
        return Dialog();
    }
    static CDlgExplodeData* Dialog() { return dynamic_cast<CDlgExplodeData*>(GetMainDialog()); }

    // The dialog's window (id 0) or its control with that id.
    static QWidget* Widget(int id)
    {
        QWidget* top = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "3000" && (top == nullptr || w->isVisible()))
                top = w;
        if (top == nullptr || id == 0)
            return top;
        return top->findChild<QWidget*>(QString::number(id));
    }
    static bool Enabled(int id)
    {
        QWidget* w = Widget(id);
        return w != nullptr && w->isEnabled();
    }
    // Presses the button as the user does (a disabled button ignores it), then lets posted
    // commands and deferred destruction run.
    static void Click(int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(Widget(id));
        ASSERT_NE(button, nullptr) << "button " << id;
        button->click();
        QApplication::processEvents();
    }

    uint32_t AddBox(ostrana::Vec3 at)
    {
        return m_host.GetDrawing().AddBody(ostrana::MakeBox(10, 10, 10), ostrana::Mat4::Translation(at));
    }

    // The drawing's embedded files of the explode data's name.
    std::vector<const ostrana::Entity*> ExplodeDataEntities() const
    {
        std::vector<const ostrana::Entity*> found;
        for (const auto& [serial, entity] : m_host.GetDrawing().Entities())
            if (entity.type == ostrana::type::EmbeddedFile && entity.fileName == kExplodeDataFileName)
                found.push_back(&entity);
        return found;
    }

    // Makes every save fail: a folder stands where the empty local file of the first save goes.
    void BlockFirstSave() { std::filesystem::create_directory(m_folder.Path() / kExplodeDataFileName); }

    // Queues the answer the output file error dialog is left with (6 yes, 7 no).
    void AnswerFileError(int code)
    {
        m_responder.QueueDialogAction([code](fw::CDialog& d) { d.EndDialog(code); });
    }

    static CSetOfVariants& Variants() { return GetSetOfVariants(); }

    ScratchDirectory m_folder; // first: the host takes the current directory as its working folder
    fw::TestResponder m_responder;
    ostrana::Host m_host;
    ostrana::ScriptedInteraction m_script;
    ostrana::ModuleConnection* m_module = nullptr;
};
