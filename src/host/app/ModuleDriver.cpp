/*
 * Finds a module's dialog among the application's visible windows and works its controls by clicks
 * and slider moves. In WalkRun, moving the slider starts the module's run inside that very call,
 * so a zero-interval timer set up beforehand does the rest from within the run. The timer goes
 * from one percentage to the next by the host's step counter and at last clicks Stop.
 */
#include "host/app/ModuleDriver.h"

#include "host/core/Host.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>

namespace ostrana {

namespace {
// Steps a held run may take to come to its percentage before it is given up.
constexpr int StepsAllowed = 2000;
} // namespace

QWidget* ModuleDialog(const QWidget* except)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isWindow() && w->isVisible() && w->findChild<QPushButton*>())
            return w;
    return nullptr;
}

// Looks in each visible window, with or without push buttons, for a descendant whose object name
// is the id in decimal, such as "3002".
QWidget* ModuleControl(int id, const QWidget* except)
{
    const QString name = QString::number(id);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isWindow() && w->isVisible())
            if (QWidget* control = w->findChild<QWidget*>(name))
                return control;
    return nullptr;
}

// A control of another kind under that id also gives null.
QPushButton* ModuleButton(int id, const QWidget* except)
{
    return qobject_cast<QPushButton*>(ModuleControl(id, except));
}

bool PressModuleButton(int id, const QWidget* except)
{
    QPushButton* b = ModuleButton(id, except);
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
}

bool SelectVariation(const std::string& name, std::string* error, const QWidget* except)
{
    QWidget* dialog = ModuleDialog(except);
    auto* box = dialog ? dialog->findChild<QComboBox*>(QString::number(control::Variations)) : nullptr;
    if (!box) {
        *error = "the module's dialog with its variations is not open";
        return false;
    }
    // Names and messages are in the local 8-bit encoding; findText matches the whole text and its
    // case.
    const QString wanted = QString::fromLocal8Bit(name.c_str());
    const int index = box->findText(wanted);
    if (index < 0) {
        QString there;
        for (int i = 0; i < box->count(); ++i)
            there += (i ? ", \"" : "\"") + box->itemText(i) + "\"";
        *error = "the drawing has no variation \"" + name + "\" (it has " +
                 there.toLocal8Bit().toStdString() + ")";
        return false;
    }
    // This does not emit activated, which Qt keeps for a user's choice.
    box->setCurrentIndex(index);
    emit box->activated(index); // as the user's choice: the dialog shows that variation
    return true;
}

bool HoldRunAt(Host& host, int percent, const std::function<void()>& held, std::string* error,
               const QWidget* except)
{
    return WalkRun(
        host, {percent}, [&](int) { held(); }, error, except);
}

bool WalkRun(Host& host, const std::vector<int>& percents, const std::function<void(int percent)>& visit,
             std::string* error, const QWidget* except)
{
    QWidget* dialog = ModuleDialog(except);
    auto* slider = dialog ? dialog->findChild<QSlider*>(QString::number(control::Slider)) : nullptr;
    if (!slider) {
        *error = "the module's dialog with its slider is not open";
        return false;
    }
    // All are checked before the slider is touched, so a bad one starts no run.
    for (int percent : percents)
        if (percent < 0 || percent > 100) {
            *error = "a state is a percentage from 0 to 100";
            return false;
        }
    if (percents.empty())
        return true;
    size_t next = 0;  // the percentage to go to
    int movedAt = -1; // the step at which the slider was moved there (-1: not yet)
    bool done = false;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (!host.InDynamicLoop() || done)
            return;
        const int steps = host.GetCounters().steps;
        if (movedAt >= 0) {
            // The step after the move has drawn the percentage.
            if (steps < movedAt + 1)
                return;
            visit(percents[next]);
            if (++next == percents.size()) {
                // Set before the slider is let go and Stop clicked, so that a timer call during
                // either does nothing.
                done = true;
                drive.stop();
                slider->setSliderDown(false);
                if (QPushButton* stop = ModuleButton(control::Stop, except))
                    stop->click();
                return;
            }
        }
        // A drag message: the paused run takes the percentage at its next step.
        if (slider->sliderPosition() == percents[next])
            emit slider->sliderMoved(percents[next]);
        else
            slider->setSliderPosition(percents[next]);
        // steps was read before the move: moved at step 7, the percentage is visited once the
        // counter shows 8.
        movedAt = steps;
    });
    drive.start(0);
    const int limitHits = host.GetCounters().stepLimitHits;
    const int limit = host.DynamicStepLimit();
    // Three percentages allow 2000 + 4 * 3 = 2012 steps. A positive limit of the host is only
    // raised (5000 stays), zero or less is replaced; the old value comes back after the run.
    const int allowed = StepsAllowed + 4 * static_cast<int>(percents.size());
    host.SetDynamicStepLimit(limit > 0 ? std::max(limit, allowed) : allowed);
    // The first move starts the run (paused at 0); the following ones, at its steps, go through
    // the percentages.
    slider->setSliderDown(true);
    // Setting the position it already has would emit nothing, so a slider at 1 goes to 2.
    slider->setSliderPosition(slider->sliderPosition() == 1 ? 2 : 1);
    if (slider->isSliderDown())
        slider->setSliderDown(false);
    host.SetDynamicStepLimit(limit);
    QCoreApplication::processEvents();
    // next equals the size when the last state was visited but the step limit was hit; min keeps
    // the index in range.
    if (!done || host.GetCounters().stepLimitHits != limitHits) {
        *error = "the module's run did not come to " +
                 std::to_string(percents[std::min(next, percents.size() - 1)]) + " %";
        return false;
    }
    return true;
}

} // namespace ostrana
