#include "host/app/output/RunStates.h"

#include "host/app/HostWindow.h"
#include "host/app/ModuleDriver.h"
#include "host/core/DrawnState.h"
#include "host/core/Host.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>

namespace ostrana {

namespace {

// The module's dialog: its explode slider (3002), variation list (3021) and Stop button.
struct DialogControls {
    QSlider* slider = nullptr;
    QComboBox* variations = nullptr;
    QPushButton* stop = nullptr;
};

DialogControls FindModuleDialog(const HostWindow& window)
{
    DialogControls d;
    if (QWidget* w = ostrana::ModuleDialog(&window)) {
        d.slider = w->findChild<QSlider*>(QString::number(control::Slider));
        d.variations = w->findChild<QComboBox*>(QString::number(control::Variations));
        d.stop = ModuleButton(control::Stop, &window);
    }
    return d.slider && d.variations && d.stop ? d : DialogControls{};
}

std::vector<uint64_t> VisibleBodies(const Drawing& d)
{
    std::vector<uint64_t> bodies;
    for (const auto& [serial, e] : d.Entities())
        if (e.type == type::Body && e.visible && e.mesh)
            bodies.push_back(serial);
    return bodies;
}

// Stands in for the window's interaction during one run: after each step it keeps the host's
// drawn state of the moment and drags the slider to the next percentage (the run is paused, so
// the module draws exactly that one); after 100 % it presses Stop. One run takes all the states
// (holding a run at each would take a hundred runs). Nothing else of the interface runs
// meanwhile, and no frame is drawn.
class Sampler : public Interaction {
public:
    Sampler(Host& host, const DialogControls& dialog, const std::vector<uint64_t>& bodies,
            std::vector<std::vector<Vec3>>& into)
        : m_host(host), m_dialog(dialog), m_bodies(bodies), m_into(into)
    {}
    std::vector<uint32_t> SelectEntities(const Drawing&, TypeMask) override { return {}; }
    uint32_t PickEntity(const Drawing&, TypeMask) override { return 0; }
    std::optional<Vec3> PickPoint(const Drawing&, uint16_t) override { return std::nullopt; }
    std::optional<uint8_t> ChooseColour(uint8_t) override { return std::nullopt; }
    void ProcessPendingEvents(int step) override
    {
        const int percent = step - 1; // the first step draws the 0 % the run starts with
        if (percent >= RunStates::Percentages || m_done)
            return;
        std::vector<Vec3>& at = m_into[percent];
        at.clear();
        const DrawnState drawn = CaptureDrawnState(m_host, nullptr);
        for (uint64_t serial : m_bodies) {
            const Mat4* m = drawn.Find(serial);
            at.push_back(m ? m->GetTranslation() : Vec3{});
        }
        ++m_taken;
        if (percent + 1 < RunStates::Percentages) {
            m_dialog.slider->setSliderPosition(percent + 1); // a drag: the paused run's percentage
        } else {
            m_done = true;
            m_dialog.slider->setSliderDown(false);
            m_dialog.stop->click();
        }
    }
    int Taken() const { return m_taken; }

private:
    Host& m_host;
    const DialogControls& m_dialog;
    const std::vector<uint64_t>& m_bodies;
    std::vector<std::vector<Vec3>>& m_into;
    int m_taken = 0;
    bool m_done = false;
};

bool SampleOne(HostWindow& window, const DialogControls& dialog, const std::vector<uint64_t>& bodies,
               RunStates::Variation& out, std::string* error)
{
    Host& host = window.GetHost();
    out.positions.assign(RunStates::Percentages, {});
    Sampler sampler(host, dialog, bodies, out.positions);
    Interaction* before = host.GetInteraction();
    host.SetInteraction(&sampler);
    // The first drag message starts a paused run at 0 %; the whole run happens inside it.
    dialog.slider->setSliderDown(true);
    dialog.slider->setSliderPosition(dialog.slider->sliderPosition() == 1 ? 2 : 1);
    if (dialog.slider->isSliderDown())
        dialog.slider->setSliderDown(false); // the run did not start: let go of the thumb
    host.SetInteraction(before);
    if (sampler.Taken() != RunStates::Percentages) {
        if (error)
            *error = "the module's run of \"" + out.name + "\" ended at " + std::to_string(sampler.Taken()) +
                     " of " + std::to_string(RunStates::Percentages) + " states";
        return false;
    }
    return true;
}

} // namespace

bool SampleRunStates(HostWindow& window, RunStates& out, std::string* error)
{
    const DialogControls dialog = FindModuleDialog(window);
    if (!dialog.slider) {
        if (error)
            *error = "the module's dialog with its slider and variations is not open";
        return false;
    }
    Host& host = window.GetHost();
    if (host.InDynamicLoop()) {
        if (error)
            *error = "the module's animation is running; stop it first";
        return false;
    }
    out = RunStates{};
    out.bodies = VisibleBodies(host.GetDrawing());
    out.current = std::max(0, dialog.variations->currentIndex());
    bool ok = true;
    for (int v = 0; ok && v < dialog.variations->count(); ++v) {
        RunStates::Variation variation;
        variation.name = dialog.variations->itemText(v).toLocal8Bit().toStdString();
        ok = SelectVariation(variation.name, error, &window) &&
             SampleOne(window, dialog, out.bodies, variation, error);
        out.variations.push_back(std::move(variation));
    }
    std::string ignored;
    SelectVariation(dialog.variations->itemText(out.current).toLocal8Bit().toStdString(), &ignored, &window);
    QCoreApplication::processEvents();
    return ok;
}

RunStates RestingStates(const HostWindow& window)
{
    const Host& host = const_cast<HostWindow&>(window).GetHost();
    RunStates out;
    out.bodies = VisibleBodies(host.GetDrawing());
    RunStates::Variation v;
    v.name = "Assembly";
    std::vector<Vec3> rest;
    for (uint64_t serial : out.bodies)
        rest.push_back(host.GetDrawing().FindSerial(serial)->placement.GetTranslation());
    v.positions.assign(RunStates::Percentages, rest);
    out.variations.push_back(std::move(v));
    return out;
}

} // namespace ostrana
