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
// The control ids of the module's main dialog (their object names).
constexpr const char* SliderId = "3002";
constexpr const char* VariationsId = "3021";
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

QPushButton* ModuleButton(const QString& label, const QWidget* except)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isWindow() && w->isVisible())
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == label)
                    return b;
    return nullptr;
}

bool SelectVariation(const std::string& name, std::string* error, const QWidget* except)
{
    QWidget* dialog = ModuleDialog(except);
    auto* box = dialog ? dialog->findChild<QComboBox*>(VariationsId) : nullptr;
    if (!box) {
        *error = "the module's dialog with its variations is not open";
        return false;
    }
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
    box->setCurrentIndex(index);
    emit box->activated(index); // as the user's choice: the dialog shows that variation
    return true;
}

bool HoldRunAt(Host& host, int percent, const std::function<void()>& held, std::string* error,
               const QWidget* except)
{
    QWidget* dialog = ModuleDialog(except);
    auto* slider = dialog ? dialog->findChild<QSlider*>(SliderId) : nullptr;
    if (!slider) {
        *error = "the module's dialog with its slider is not open";
        return false;
    }
    if (percent < 0 || percent > 100) {
        *error = "a state is a percentage from 0 to 100";
        return false;
    }
    enum class Phase { Starting, Moved, Done } phase = Phase::Starting;
    int movedAt = 0;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (!host.InDynamicLoop())
            return;
        if (phase == Phase::Starting) {
            slider->setSliderPosition(percent); // thumb track: the run takes the percentage
            slider->setSliderDown(false);       // and holds it
            movedAt = host.GetCounters().steps;
            phase = Phase::Moved;
        } else if (phase == Phase::Moved && host.GetCounters().steps >= movedAt + 2) {
            phase = Phase::Done;
            drive.stop();
            held();
            if (QPushButton* stop = ModuleButton("Stop", except))
                stop->click();
        }
    });
    drive.start(0);
    const int limitHits = host.GetCounters().stepLimitHits;
    const int limit = host.DynamicStepLimit();
    host.SetDynamicStepLimit(limit > 0 ? std::min(limit, StepsAllowed) : StepsAllowed);
    // The first move starts the run (paused at 0); the one at the first step is the percentage.
    slider->setSliderDown(true);
    slider->setSliderPosition(percent == 1 ? 2 : 1);
    host.SetDynamicStepLimit(limit);
    QCoreApplication::processEvents();
    if (phase != Phase::Done || host.GetCounters().stepLimitHits != limitHits) {
        *error = "the module's run did not come to " + std::to_string(percent) + " %";
        return false;
    }
    return true;
}

} // namespace ostrana
