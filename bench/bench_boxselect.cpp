// One box over the whole view selects every body of the host's grid (1k, 10k) for the module's
// "Add entities to current axis", in the real desktop window offscreen: the figure is the time from
// the mouse button's release to the module's grid showing them (the box query, the selection, the
// answer of n records in one SelectEntities and the grid filled). Against it, the same answer
// handed over by a scripted interaction at once: the module's own share of the work. The box's
// part is the query over every body's mesh and one frame of the view showing the selection.
#include "BenchTable.h"
#include "OffscreenBench.h"
#include "host/app/HostApplication.h"
#include "host/app/HostWindow.h"
#include "host/core/SampleAssembly.h"
#include "host/core/ScriptedInteraction.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/TestResponder.h"
#include "splinta/plugin/Entry.h"
#include "splinta/ui/DlgExplodeData.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;

QWidget* ModuleDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "3000" && w->isVisible())
            return w;
    return nullptr;
}

void Press(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class Scene {
public:
    explicit Scene(long bodies)
    {
        std::filesystem::current_path(m_folder.Path());
        m_window = std::make_unique<ostrana::HostWindow>(m_folder.Path().string());
        m_window->SetQuiet(true);
        m_window->GetHost().ConnectEntry(&SplintaEntry);
        m_window->AdoptDrawing(ostrana::SampleAssembly::Grid(static_cast<size_t>(bodies)));
        m_window->show();
        m_window->View().setFixedSize(1000, 700);
        QApplication::processEvents();
        m_window->View().FitAll();
        m_window->View().Rendered();
    }
    // Opens the module's dialog and returns its Add button (outside the timing).
    QAbstractButton* Open()
    {
        m_window->RunModuleCommand();
        QWidget* dialog = ModuleDialog();
        return dialog ? dialog->findChild<QAbstractButton*>(QString::number(IDC_ADD_TO_AXIS)) : nullptr;
    }
    // Cancel, and No to saving: the next run starts from a drawing without explode data.
    void Close()
    {
        if (QWidget* dialog = ModuleDialog()) {
            m_responder.QueueMessageBoxAnswer(fw::IDNO);
            dialog->findChild<QAbstractButton*>(QString::number(fw::IDCANCEL))->click();
            QApplication::processEvents();
        }
    }
    // The box from the top left to the bottom right corner, released at t0; Enter then finishes.
    double BoxToGrid(QAbstractButton* add, size_t* selected)
    {
        ostrana::DrawingView& v = m_window->View();
        Clock::time_point t0;
        QTimer::singleShot(0, [&] {
            QPoint from(2, 2), to(v.width() - 2, v.height() - 2);
            Press(&v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            for (int i = 1; i <= 8; ++i)
                Press(&v, QEvent::MouseMove, from + (to - from) * i / 8, Qt::NoButton, Qt::LeftButton);
            t0 = Clock::now();
            Press(&v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            *selected = m_window->GetInteraction().CurrentSelection().size();
            m_answer = m_window->GetInteraction().SelectionOrder();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&v, &enter);
        });
        add->click();
        QApplication::processEvents();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
    // The same answer from a script: the click to the grid.
    double ScriptedToGrid(QAbstractButton* add)
    {
        ostrana::ScriptedInteraction script;
        script.QueueSelection(m_answer);
        ostrana::Host& host = m_window->GetHost();
        ostrana::Interaction* user = host.GetInteraction();
        host.SetInteraction(&script);
        Clock::time_point t0 = Clock::now();
        add->click();
        QApplication::processEvents();
        double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        host.SetInteraction(user);
        return seconds;
    }
    size_t Bodies() const
    {
        size_t n = 0;
        for (const auto& [serial, e] : m_window->GetHost().GetDrawing().Entities())
            n += e.type == ostrana::type::Body;
        return n;
    }
    const std::vector<uint32_t>& Answer() const { return m_answer; }
    void Reconnect() { m_window->GetHost().Modules().front()->Connect(); }

private:
    support::TempFolder m_folder{"splinta-bench-boxselect"};
    fw::TestResponder m_responder;
    std::unique_ptr<ostrana::HostWindow> m_window;
    std::vector<uint32_t> m_answer;
};

std::map<long, std::unique_ptr<Scene>> g_scenes;
Scene* g_active = nullptr;

// The module talks to one host at a time: a switch of scene hands it the other host's gate.
Scene& SceneFor(long bodies)
{
    auto& s = g_scenes[bodies];
    if (!s)
        s = std::make_unique<Scene>(bodies);
    else if (g_active != s.get())
        s->Reconnect();
    g_active = s.get();
    return *s;
}

void BoxSelectToGrid(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    for (auto _ : state) {
        QAbstractButton* add = scene.Open();
        if (!add) {
            state.SkipWithError("the module's dialog did not open");
            return;
        }
        size_t selected = 0;
        state.SetIterationTime(scene.BoxToGrid(add, &selected));
        scene.Close();
        // Every body lies in the box: the answer holds them all (and the lines of the grid).
        if (selected < scene.Bodies()) {
            state.SkipWithError("the box did not select every body");
            return;
        }
    }
    benchtable::Describe(
        state, benchtable::Row("box select to the module's grid", state.range(0))
                   .Reference("ScriptedAnswerToGrid/" + std::to_string(state.range(0)) + "/manual_time")
                   .AtMost(2)
                   .GrowthAtMost(12));
}

void ScriptedAnswerToGrid(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    if (scene.Answer().empty()) {
        // The answer a box gives, once, so that both hand over the same entities.
        QAbstractButton* add = scene.Open();
        size_t selected = 0;
        if (add)
            scene.BoxToGrid(add, &selected);
        scene.Close();
    }
    for (auto _ : state) {
        QAbstractButton* add = scene.Open();
        if (!add) {
            state.SkipWithError("the module's dialog did not open");
            return;
        }
        state.SetIterationTime(scene.ScriptedToGrid(add));
        scene.Close();
    }
    benchtable::Describe(state, benchtable::Row("scripted answer to the module's grid", state.range(0)));
}

BENCHMARK(BoxSelectToGrid)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptedAnswerToGrid)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchhost::RunOffscreenBenchmarks<ostrana::HostApplication>(argc, argv, [] {
        g_scenes.clear(); // the windows go before the application
    });
}
