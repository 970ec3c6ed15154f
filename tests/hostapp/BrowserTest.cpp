// The assembly browser beside the view: the tree by name, its filter, rows that select and answer
// picks, visibility toggles and the module's highlights marked.
#include "AppTestSupport.h"

#include "host/app/AssemblyBrowser.h"
#include "host/core/gate/Blocks.h"
#include "host/core/gate/Gate.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

using namespace ostrana;
using apptest::AppTest;

namespace {

// Sets up a small drawing with a nested assembly and reads the browser back as indented text, so a
// test compares the whole visible tree at once. The members hold handles, which selections and
// picks answer with.
class BrowserTest : public AppTest {
protected:
    void SetUp() override
    {
        Drawing& d = Window().GetHost().GetDrawing();
        auto body = [&](const char* name, double x) {
            uint32_t h = d.AddBody(MakeBox(40, 40, 40), Mat4::Translation({x, 0, 0}));
            d.Find(h)->name = name;
            return h;
        };
        m_housing = body("Housing", 0);
        m_shaft = body("Input shaft", 100);
        m_gear = body("Pinion gear", 200);
        m_line = d.AddLine({0, 0}, {10, 0});
        d.Find(m_line)->name = "Sketch";
        // Assembly nodes refer to their parts by serial, while the fixture's members are handles,
        // so each one is looked up first. The line joins no assembly and must therefore appear at
        // the top level.
        AssemblyNode shaftAssembly{"Shaft assembly", {}, {d.Find(m_shaft)->serial, d.Find(m_gear)->serial}};
        d.Assemblies().push_back({"Gearbox", {shaftAssembly}, {d.Find(m_housing)->serial}});
        Browser().Refresh();
        Window().View().RequestFit();
    }
    AssemblyBrowser& Browser() { return Window().Browser(); }
    // Looks at every depth for the exact text and gives the first match, or null if no row has
    // that name.
    QTreeWidgetItem* Row(const QString& name)
    {
        auto found = Browser().Tree().findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Scrolls first because the click lands at viewport coordinates, where the row must be in
    // view. A failed ASSERT leaves only this helper, not the calling test.
    void ClickRow(const QString& name)
    {
        QTreeWidgetItem* item = Row(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        Browser().Tree().scrollToItem(item);
        QTest::mouseClick(Browser().Tree().viewport(), Qt::LeftButton, {},
                          Browser().Tree().visualItemRect(item).center());
    }
    // The visible rows, depth first, indented by depth.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> r;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* it, int depth) {
            // A hidden row ends the walk here, so its children are left out whatever their own
            // state.
            if (it->isHidden())
                return;
            r.push_back(std::string(depth * 2, ' ') + it->text(0).toStdString());
            for (int i = 0; i < it->childCount(); ++i)
                walk(it->child(i), depth + 1);
        };
        for (int i = 0; i < Browser().Tree().topLevelItemCount(); ++i)
            walk(Browser().Tree().topLevelItem(i), 0);
        return r;
    }
    // A request blocks in its own event loop, so the user's actions are queued before it and run
    // once that loop turns. Queued after the call, they would come too late to answer it.
    void Later(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }
    static std::vector<uint32_t> Sorted(std::vector<uint32_t> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    uint32_t m_housing = 0, m_shaft = 0, m_gear = 0, m_line = 0;
};

} // namespace

TEST_F(BrowserTest, TheTreeShowsAssembliesAndPartsByNameAndTheFilterKeepsTheWayToAMatch)
{
    using Rows = std::vector<std::string>;
    // Sub-assemblies come before a node's own parts, which puts Housing after the shaft assembly.
    EXPECT_EQ(Shown(), (Rows{"Gearbox", "  Shaft assembly", "    Input shaft", "    Pinion gear", "  Housing",
                             "Sketch"}));
    EXPECT_EQ(Row("Sketch")->text(1).toStdString(), "line");
    struct Case {
        const char* filter;
        Rows shown;
    };
    // Matching ignores case and accepts part of a name. A matching assembly keeps what is below
    // it: "gear" hits Gearbox, so Input shaft and Housing stay while Sketch goes. Shown() in the
    // last case is evaluated while the list is built, before a filter is set, so it holds the full
    // tree.
    for (const Case& c :
         {Case{"PINION", {"Gearbox", "  Shaft assembly", "    Pinion gear"}},
          Case{"gear", {"Gearbox", "  Shaft assembly", "    Input shaft", "    Pinion gear", "  Housing"}},
          Case{"shaft assembly", {"Gearbox", "  Shaft assembly", "    Input shaft", "    Pinion gear"}},
          Case{"nothing of that name", {}}, Case{"", Shown()}}) {
        Browser().Filter().setText(c.filter);
        EXPECT_EQ(Shown(), c.shown) << c.filter;
    }
}

TEST_F(BrowserTest, RowsSelectAnswerPicksAndHideTheirBodies)
{
    // During a module's selection a sub-assembly's row stands for all its bodies.
    Later([&] {
        ClickRow("Shaft assembly");
        QTest::keyClick(&Window().View(), Qt::Key_Return);
    });
    const TypeMask all{};
    EXPECT_EQ(Sorted(Window().GetInteraction().SelectEntities(Window().GetHost().GetDrawing(), all)),
              Sorted({m_shaft, m_gear}));

    // A pick is answered by the row.
    Later([&] { ClickRow("Housing"); });
    EXPECT_EQ(Window().GetInteraction().PickEntity(Window().GetHost().GetDrawing(), all), m_housing);

    // Unticking the sub-assembly hides both; Ctrl+A then leaves them out.
    Row("Shaft assembly")->setCheckState(2, Qt::Unchecked);
    EXPECT_FALSE(Window().GetHost().GetDrawing().Find(m_shaft)->visible);
    EXPECT_FALSE(Window().GetHost().GetDrawing().Find(m_gear)->visible);
    Later([&] {
        QTest::keyClick(&Window().View(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&Window().View(), Qt::Key_Return);
    });
    EXPECT_EQ(Sorted(Window().GetInteraction().SelectEntities(Window().GetHost().GetDrawing(), all)),
              Sorted({m_housing, m_line}));
}

TEST_F(BrowserTest, TheModulesHighlightsAreMarkedAndItsCurrentEntityNamed)
{
    Host& host = Window().GetHost();
    // Offset 0 keeps the address of the set's variable through all the calls; only the bytes from
    // offset 4 on are rewritten. The colour sits in the high byte of its 16-bit field, so 5 is
    // stored as 0x0500.
    auto showSet = [&](std::vector<uint32_t> members, uint16_t colour) {
        uint32_t set = 0;
        uint8_t block[8];
        Put32(block, 0, AddressField(&set));
        host.GetGate().Call(op::CreateHighlightSet, block);
        for (uint32_t h : members) {
            Put32(block, 4, h);
            host.GetGate().Call(op::AddToHighlightSet, block);
        }
        Put16(block, 4, static_cast<uint16_t>(colour << 8));
        Put16(block, 6, 1);
        host.GetGate().Call(op::ShowHighlightSet, block);
    };
    showSet({m_housing, m_shaft}, 5); // the current axis's entities
    showSet({m_gear}, 3);             // its current entity
    Browser().UpdateMarks();
    auto mark = [&](const char* name) { return Row(name)->data(0, Qt::DecorationRole); };
    EXPECT_TRUE(mark("Housing").isValid());
    EXPECT_TRUE(mark("Input shaft").isValid());
    EXPECT_FALSE(mark("Sketch").isValid());
    EXPECT_NE(mark("Pinion gear").value<QColor>(), mark("Housing").value<QColor>());
    EXPECT_EQ(Browser().CurrentText().toStdString(), "Current: Pinion gear (body)");
}

TEST_F(BrowserTest, ADrawingWithoutATreeIsAFlatListOfItsEntities)
{
    std::string error;
    ASSERT_TRUE(Window().OpenFile(Sample(), &error)) << error;
    // Embedded files are expected to have no row and are not counted. The loop starts from the
    // entities and can't notice a surplus row; the comparison of totals at the end does.
    size_t entities = 0;
    for (const auto& [serial, e] : Window().GetHost().GetDrawing().Entities())
        if (e.type != type::EmbeddedFile) {
            ++entities;
            QTreeWidgetItem* row = Browser().RowOf(serial);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->parent(), nullptr);
            EXPECT_EQ(row->text(1).toStdString(), TypeName(e.type));
        }
    EXPECT_EQ(static_cast<size_t>(Browser().Tree().topLevelItemCount()), entities);
}
