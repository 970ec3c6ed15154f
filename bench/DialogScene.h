// The module's "Exploded View" dialog on the host's grid of n bodies, driven as a user drives it:
// the dialog runs offscreen against the real host core, buttons are clicked by control id,
// selections and loop steps come from a script. A scene is set up as a user would: every body onto
// the first axis, Close, the drawing saved, the dialog opened again.
#pragma once

#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "host/core/ScriptedInteraction.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/MainDialog.h"
#include "splinta/ui/DlgExplodeData.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace benchdialog {

inline CDlgExplodeData* Dialog()
{
    return dynamic_cast<CDlgExplodeData*>(GetMainDialog());
}

// Presses the dialog's button as the user does, then lets posted commands run.
inline bool Click(int id)
{
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "3000" && (top == nullptr || w->isVisible()))
            top = w;
    auto* button = top != nullptr ? top->findChild<QAbstractButton*>(QString::number(id)) : nullptr;
    if (button == nullptr || !button->isEnabled())
        return false;
    button->click();
    QApplication::processEvents();
    return true;
}

class Scene {
public:
    explicit Scene(long bodies) : m_bodies(bodies), m_host(m_folder.Path().string())
    {
        std::filesystem::current_path(m_folder.Path());
        m_host.SetInteraction(&m_script);
        m_host.SetDynamicStepLimit(1000); // a run that never stops ends instead of hanging
        m_script.SetEventPump([] { QApplication::processEvents(); });
        m_host.AdoptDrawing(ostrana::SampleAssembly::Grid(static_cast<size_t>(bodies)));
        m_module = &m_host.ConnectEntry(&SplintaEntry);
        GetSetOfVariants().ResetVariations();
        // The user's set-up: every body onto the first axis, Close, and the drawing saved.
        OpenDialog();
        AddBodies();
        Click(IDC_CLOSE);
        m_saved = m_folder.File("assembly.prt");
        std::string error;
        if (m_host.SaveDrawing(m_saved, &error) != ostrana::SaveResult::Written)
            std::fprintf(stderr, "saving the drawing failed: %s\n", error.c_str());
        m_host.Journal().Clear();
        OpenDialog();
    }

    long Bodies() const { return m_bodies; }
    ostrana::Host& Host() { return m_host; }
    ostrana::ScriptedInteraction& Script() { return m_script; }
    const std::string& Saved() const { return m_saved; }
    int Entities() const { return Dialog() ? Dialog()->Variation().Axes()[0].m_entities.GetSize() : 0; }

    // The module to this host, the dialog open on its drawing.
    void Enter()
    {
        std::filesystem::current_path(m_folder.Path());
        m_module->Connect();
        OpenDialog();
    }
    void Leave() { CloseDialog(); }

    bool OpenDialog()
    {
        m_module->RunCommand();
        QApplication::processEvents();
        return Dialog() != nullptr;
    }
    // Notification 5: the dialog goes without a question.
    void CloseDialog()
    {
        m_module->Notify(5, 0);
        QApplication::processEvents();
    }
    void AddBodies()
    {
        std::vector<uint32_t> bodies;
        for (uint32_t h : m_host.GetDrawing().Handles())
            if (m_host.GetDrawing().Find(h)->type == ostrana::type::Body)
                bodies.push_back(h);
        m_script.QueueSelection(bodies);
        Click(IDC_ADD_TO_AXIS);
    }

private:
    long m_bodies;
    support::TempFolder m_folder{"splinta-bench-dialog"};
    ostrana::Host m_host;
    ostrana::ScriptedInteraction m_script;
    ostrana::ModuleConnection* m_module = nullptr;
    std::string m_saved;
};

} // namespace benchdialog
