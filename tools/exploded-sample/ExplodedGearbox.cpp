/*
 * Drives the module's own dialog by pressing its buttons while the explode data are written
 * straight into the set of variations the dialog works on. Parts are built and given their IDs
 * first, then one dialog session fills and stores the variations, and a second reads them back and
 * plays the explosion. Placement tables pass through one routine that turns part names into
 * current handles and appends records to an axis. Failures travel back as false, with the first
 * message kept.
 */
#include "ExplodedGearbox.h"

#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "host/core/ScriptedInteraction.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/ModuleName.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "splinta/ui/DlgExplodeData.h"

#include <QApplication>
#include <QPushButton>
#include <map>

namespace ostrana {

namespace {

// Element IDs of the sample: fixed, so that the file is the same on every run.
constexpr uint32_t FirstElementId = 0x5A170001;

// One row of an axis table. A row with a parent must come after that parent's own row, because the
// parent is looked up among the entities already on the axis.
struct Placement {
    const char* part;
    double percentage;
    const char* parent = nullptr; // group parent on the same axis
};

// Made for a single run. The error string must not be null and must start empty, since an empty
// string at the end is what counts as success.
class Maker {
public:
    Maker(Host& host, std::string* error) : m_host(host), m_error(error) {}

    bool Run()
    {
        Drawing& d = m_host.GetDrawing();
        uint32_t id = FirstElementId;
        for (const SampleAssembly::Part& p : SampleAssembly::BuildGearbox(d)) {
            // The serial is stored so that Handle() can ask for the current handle each time a
            // part is needed.
            m_parts[p.name] = d.Find(p.handle)->serial;
            // IDs follow the order of the part list, so inserting a part shifts the ID of each
            // part after it. They are stamped before the module is connected.
            d.SetAppData(p.handle, ModuleName, ElementIdTag, ElementIdData(id++));
        }
        m_host.SetInteraction(&m_script);
        m_host.SetKeepRoutes(true);
        m_host.SetDynamicStepLimit(500); // a run that never ends fails the generator instead
        // Linked in, the module's dialog is registered by hand (Splinta.so does it when loaded).
        RegisterExplodeDataDialog();
        ModuleConnection& module = m_host.ConnectEntry(&SplintaEntry);

        // First session: set up the variations, Close stores them in the drawing.
        if (module.RunCommand() != 0 || !Dialog())
            return Fail("the module's dialog did not open");
        CSetOfVariants& variants = GetSetOfVariants();
        // A drawing without explode data is expected to open with exactly one variation, which
        // becomes "Service" below.
        if (variants.GetSize() != 1)
            return Fail("the drawing had explode data already");
        variants[0].m_name = "Service";
        if (!Main(variants[0].m_axes))
            return false;
        CVariant radial;
        radial.m_name = "Radial";
        variants.Add(radial);
        // The new variation is fetched by index after Add, so the axes are filled in the set's
        // element and not in the local one.
        if (!Radial(variants[1].m_axes))
            return false;
        // The edits above bypassed the dialog's controls, so the set is marked as changed by hand
        // before Close is pressed.
        variants.SetModified();
        if (!Press(IDC_CLOSE))
            return false;
        Settle();
        if (Dialog())
            return Fail("the module's dialog stayed open after Close");

        // Second session: the data come back from the drawing; a run makes the work view at 99 %.
        if (module.RunCommand() != 0 || !Dialog())
            return Fail("the module's dialog did not open again");
        Camera& camera = d.GetCamera();
        camera.eye = {700, -1200, 1000};
        camera.target = {-220, 0, 380};
        camera.height = 980;
        // Registered before play, because the run happens inside that button press. The result of
        // this inner press is dropped here, but a failure still leaves its message in m_error,
        // which the final return checks.
        m_script.AtStep(99, [this] { Press(IDC_WORK_VIEW); });
        if (!Press(IDC_PLAY))
            return false;
        // SelectLayout also switches the current layout, so the view is looked up in "Explosion".
        // The default layout is selected again before returning.
        if (!d.SelectLayout("Explosion") || !d.CurrentLayout().Find("Explosion-View-1"))
            return Fail("the run made no work view (" + std::to_string(m_host.GetCounters().loops) +
                        " loops, " + std::to_string(m_host.GetCounters().steps) + " steps, " +
                        std::to_string(m_host.GetCounters().interactions) + " interactions, " +
                        std::to_string(QApplication::topLevelWidgets().size()) + " windows, " +
                        std::to_string(GetSetOfVariants().GetSize()) + " variations)");
        if (!Press(IDC_CLOSE))
            return false;
        Settle();
        m_host.SetInteraction(nullptr);
        d.SelectLayout(Drawing::DefaultLayout);
        d.SetShowExplodeLines(true);
        return m_error->empty();
    }

private:
    // Packs the tag and then the ID, four bytes each, lowest byte first. The first ID, 0x5A170001,
    // becomes 01 00 17 5A in bytes 4 to 7.
    static std::vector<uint8_t> ElementIdData(uint32_t id)
    {
        std::vector<uint8_t> data(8);
        for (int i = 0; i < 4; ++i) {
            data[i] = static_cast<uint8_t>(ElementIdTag >> (8 * i));
            data[4 + i] = static_cast<uint8_t>(id >> (8 * i));
        }
        return data;
    }

    // What the dialog posted to itself (a closed window goes once its events ran).
    static void Settle()
    {
        QCoreApplication::processEvents();
        // processEvents() alone does not deliver deferred deletes when no event loop is running,
        // so they are sent explicitly. The null receiver means every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Keeps the first message, which is nearest the cause: for an unknown part, Handle() reports
    // the missing name and the later "cannot read" from Put() is dropped. Returns false so callers
    // can return it directly.
    bool Fail(const std::string& message)
    {
        if (m_error->empty())
            *m_error = message;
        return false;
    }

    // Recognises the dialog as a visible top-level window holding a push button. It is searched
    // for on each call, so no pointer is kept from one session to the next.
    QWidget* Dialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->isVisible() && w->findChild<QPushButton*>())
                return w;
        return nullptr;
    }

    // Finds the button by its object name, the control ID in decimal. A disabled button counts as
    // a failure, since clicking it would silently do nothing. Directly connected slots finish
    // before click() returns.
    bool Press(int id)
    {
        if (QWidget* dialog = Dialog())
            if (auto* b = dialog->findChild<QPushButton*>(QString::number(id)); b && b->isEnabled()) {
                b->click();
                return true;
            }
        return Fail("the module's dialog has no button " + std::to_string(id) + " to press");
    }

    // Returns 0 both for an unknown name and for a part no longer in the drawing, with the message
    // already recorded.
    uint32_t Handle(const std::string& part)
    {
        auto it = m_parts.find(part);
        const Entity* e = it == m_parts.end() ? nullptr : m_host.GetDrawing().FindSerial(it->second);
        if (!e)
            Fail("the gearbox has no part \"" + part + "\"");
        return e ? e->handle : 0;
    }

    // Puts the parts on the axis as the dialog's "Add entities" does, with their shares of its travel.
    bool Put(CExplodeAxis& axis, const std::vector<Placement>& placements)
    {
        for (const Placement& p : placements) {
            const uint32_t handle = Handle(p.part);
            _entity record{};
            // The zero handle is tested first, so ReadEntity is not called for a missing part.
            if (!handle || ReadEntity(handle, &record, nullptr, 0, nullptr) == 0)
                return Fail(std::string("cannot read \"") + p.part + "\"");
            CExplodingEntity e;
            if (!e.InitFromRecord(record))
                return Fail(std::string("\"") + p.part + "\" cannot explode");
            e.m_handle = handle;
            e.m_percentage = p.percentage;
            if (p.parent) {
                CExplodingEntity* parent = nullptr;
                // Searches this axis alone, so a group cannot span two axes. The pointer found
                // leads into the axis's own list and is finished with before Add changes that
                // list.
                for (CExplodingEntity& candidate : axis.m_entities)
                    if (candidate.m_handle == Handle(p.parent))
                        parent = &candidate;
                if (!parent)
                    return Fail(std::string("no group parent \"") + p.parent + "\" on the axis");
                // The first child turns the parent into a group; later children reuse it. The four
                // cover details therefore share one colour and name.
                if (!parent->m_groupParent) {
                    parent->m_groupParent = true;
                    parent->m_groupColour = axis.ChooseGroupColour();
                    parent->m_groupName = p.parent;
                }
                // The link is by element ID, not by handle.
                e.m_parentId = parent->ElementId();
            }
            axis.m_entities.Add(e);
        }
        return true;
    }

    bool Main(CSetOfAxes& axes)
    {
        CExplodeAxis& x = axes[0];
        CExplodeAxis& y = axes[1];
        CExplodeAxis& z = axes[2];
        CExplodeAxis& minusX = axes[3];
        // Z and Y get their own lengths; the two X axes keep those the variation came with.
        z.m_length = 600;
        y.m_length = 500;
        // Of the 600 travel on Z, shares of 100, 80 and 20 give 600 for the bolts, 480 for the
        // cover and 120 for the upper housing, which keeps them apart. The && chain stops at the
        // first table that fails.
        const bool ok = Put(z, {{"bolt 1", 100},
                                {"bolt 2", 100},
                                {"bolt 3", 100},
                                {"bolt 4", 100},
                                {"bolt 5", 100},
                                {"bolt 6", 100},
                                {"bolt 7", 100},
                                {"bolt 8", 100},
                                {"cover", 80},
                                {"cover outline front", 0, "cover"},
                                {"cover outline back", 0, "cover"},
                                {"cover arc", 0, "cover"},
                                {"cover text", 0, "cover"},
                                {"housing upper", 20}}) &&
                        Put(minusX, {{"input shaft", 100},
                                     {"pinion", 40},
                                     {"bearing input left", 20},
                                     {"bearing output left", 20}}) &&
                        Put(x, {{"bearing input right", 20}, {"bearing output right", 20}}) &&
                        Put(y, {{"wheel", 35}});
        if (!ok)
            return false;
        CExplodeAxis path;
        path.m_name = "Output shaft path";
        path.m_kind = KIND_POLYLINE;
        path.m_pathHandle = Handle("output shaft path");
        if (!path.m_pathHandle)
            return false;
        // The polyline is one of the stamped parts, so this is its fixed ID. Those IDs start at
        // 0x5A170001, below 0x80000000, and so stay positive in the signed field.
        path.m_pathId = static_cast<int32_t>(GetOrCreateElementId(path.m_pathHandle));
        axes.Add(path);
        // Add comes last among the changes to the set because the axis references above are no
        // longer used after it. The new axis is the last element.
        return Put(axes[axes.GetSize() - 1], {{"output shaft", 100}});
    }

    bool Radial(CSetOfAxes& axes)
    {
        CExplodeAxis away;
        away.m_name = "From the centre";
        away.m_kind = KIND_POINT;
        away.m_vector = {0, 0, 100};
        away.m_length = 250;
        axes.Add(away);
        std::vector<Placement> all;
        for (const char* part : {"housing upper", "input shaft", "output shaft", "pinion", "wheel", "cover"})
            all.push_back({part, 100});
        // These follow "cover" in the list, as Put() needs. Their own share is 0, as in the main
        // variation.
        for (const char* part : {"cover outline front", "cover outline back", "cover arc", "cover text"})
            all.push_back({part, 0, "cover"});
        for (const char* part :
             {"bearing input left", "bearing input right", "bearing output left", "bearing output right",
              "bolt 1", "bolt 2", "bolt 3", "bolt 4", "bolt 5", "bolt 6", "bolt 7", "bolt 8"})
            all.push_back({part, 140});
        // Shares may exceed 100: with a length of 250, 140 percent comes to 350, so bearings and
        // bolts end beyond the larger parts at 250.
        return Put(axes[axes.GetSize() - 1], all);
    }

    Host& m_host;
    std::string* m_error;
    ScriptedInteraction m_script;
    std::map<std::string, uint64_t> m_parts; // name -> serial (handles change on replacement)
};

} // namespace

// Collects the message in a local string, so the caller may pass a null error. On success the
// caller's string is left untouched.
bool MakeExplodedGearbox(Host& host, std::string* error)
{
    std::string message;
    const bool ok = Maker(host, &message).Run();
    if (!ok && error)
        *error = message;
    return ok;
}

} // namespace ostrana
