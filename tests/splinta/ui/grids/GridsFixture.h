#pragma once
// The grids under test sit in a small dialog with the main dialog's two placeholders and a fake
// owner. The module is connected in-process to the real host core; the drawing is built in code,
// picks come from a script and message boxes and menus from a responder.

#include "QtTestApp.h"

#include "host/core/Host.h"
#include "host/core/Mesh.h"
#include "host/core/ScriptedInteraction.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/framework/TestResponder.h"
#include "splinta/engine/AutoPercentages.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "splinta/ui/grids/GridOwner.h"
#include "splinta/ui/grids/MyGridAxes.h"
#include "splinta/ui/grids/MyGridEntities.h"
#include "support/DrawingEntities.h"
#include "support/InProcessModule.h"
#include "support/TempFolder.h"
#include "support/TranslatedTexts.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kTestDialogId = 3991;
inline constexpr int kAxesPlaceholder = 3003;
inline constexpr int kEntitiesPlaceholder = 3001;
inline const fw::DialogTemplate kGridsDialog{
    kTestDialogId,
    "Grids",
    432,
    190,
    fw::DialogCaption | fw::DialogModalFrame,
    {
        {kAxesPlaceholder, fw::ControlKind::Placeholder, 7, 40, 216, 139},
        {kEntitiesPlaceholder, fw::ControlKind::Placeholder, 233, 40, 192, 118},
    }};

inline constexpr uint8_t kAxisColour = 3;
inline constexpr uint8_t kEntityColour = 5;

// What the main dialog is to the grids, with the answers a test sets.
class FakeOwner : public IGridOwner, public IAssignOptions {
public:
    explicit FakeOwner(CCurrentVariation& variation) : m_variation(variation) {}

    CCurrentVariation& Variation() override { return m_variation; }
    CMyGridAxes& AxesGrid() override { return axes; }
    CMyGridEntities& EntitiesGrid() override { return entities; }
    int AnimState() const override { return animState; }
    void RequestAnimationStop() override
    {
        animState = 4;
        ++stopRequests;
    }
    void UpdateControls() override { ++controlUpdates; }
    uint8_t AxisHighlightColour() const override { return kAxisColour; }
    uint8_t EntityHighlightColour() const override { return kEntityColour; }
    void ShowDialogWindow(bool show) override { windowShown.push_back(show); }
    bool EditPointData(bool vectorMode, double& x, double& y, double& z) override
    {
        pointModes.push_back(vectorMode);
        if (!pointAnswer)
            return false;
        x = pointAnswer->m_x;
        y = pointAnswer->m_y;
        z = pointAnswer->m_z;
        return true;
    }
    bool SelectGroupParent(CExplodeAxis& axis, int32_t& parentId) override
    {
        // The user renames the first group in the list before answering.
        if (renameGroupTo)
            if (CExplodingEntity* parent = axis.GetOnlyGroupParent())
                parent->m_groupName = *renameGroupTo;
        if (!parentAnswer)
            return false;
        parentId = *parentAnswer;
        return true;
    }
    IAssignOptions& AssignOptions() override { return *this; }
    void ExplodeAutomatically() override { ++autoExplodeRequests; }
    int autoExplodeRequests = 0;
    bool AskStartAndEnd(int& start, int& end) override
    {
        askedWith = {start, end};
        if (!assignAnswer)
            return false;
        start = assignAnswer->first;
        end = assignAnswer->second;
        return true;
    }

    CCurrentVariation& m_variation;
    CMyGridEntities entities{*this};
    CMyGridAxes axes{*this};
    int animState = 0;
    int stopRequests = 0;
    int controlUpdates = 0;
    std::vector<bool> windowShown;
    std::vector<bool> pointModes;
    std::optional<CVector3D> pointAnswer;
    std::optional<int32_t> parentAnswer;
    std::optional<std::string> renameGroupTo;
    std::optional<std::pair<int, int>> assignAnswer;
    std::optional<std::pair<int, int>> askedWith;
};

class GridsTest : public ::testing::Test {
protected:
    GridsTest()
    {
        m_host.SetInteraction(&m_script);
        m_module.Connection().RunCommand(); // registers the module's application id
        Variants().ResetVariations();
        m_current.Restart();
    }
    ~GridsTest() override { Variants().RemoveAll(); }

    // The grids attached and the current variation shown, as the main dialog does it.
    void Open()
    {
        ASSERT_TRUE(m_dialog.Create());
        ASSERT_TRUE(m_owner.entities.AttachGrid(&m_dialog, kEntitiesPlaceholder));
        ASSERT_TRUE(m_owner.axes.AttachGrid(&m_dialog, kAxesPlaceholder));
        m_dialog.ShowWindow(fw::SW_SHOW);
        m_owner.axes.ShowVariation();
        Variants().SetModified(false);
        m_owner.controlUpdates = 0;
    }

    static CSetOfVariants& Variants() { return GetSetOfVariants(); }
    CSetOfAxes& Axes() { return m_current.Axes(); }
    CExplodeAxis& Axis(int i) { return Axes()[i]; }
    ostrana::Drawing& Drawing() { return m_host.GetDrawing(); }

    uint32_t AddBox(double x)
    {
        return Drawing().AddBody(ostrana::MakeBox(10, 10, 10), ostrana::Mat4::Translation({x, 0, 0}));
    }
    uint32_t AddLine(double x) { return Drawing().AddLine({x, 0}, {x + 10, 0}); }

    // Puts the drawing entity on the axis as a reconnected selection leaves it; returns the index.
    int Attach(CExplodeAxis& axis, uint32_t handle, double percentage = 50.0, int32_t parentId = 0)
    {
        CExplodingEntity e = support::EntityFromDrawing(handle);
        e.m_percentage = percentage;
        e.m_parentId = parentId;
        return axis.m_entities.Add(e);
    }

    static ug::CUGCell CellOf(const ug::CUGCtrl& grid, int col, long row)
    {
        ug::CUGCell cell;
        grid.GetCell(col, row, &cell);
        return cell;
    }

    // ---- the user's mouse ----
    QWidget* View(int placeholder) const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::number(kTestDialogId) && w->isVisible())
                return w->findChild<QWidget*>(QString::number(placeholder));
        return nullptr;
    }
    static QPoint CellCentre(const ug::CUGCtrl& grid, int col, long row)
    {
        int x = 0;
        int w = grid.GetSH_Width();
        if (col >= 0) {
            x = grid.GetSH_Width();
            for (int c = 0; c < col; ++c)
                x += grid.GetColWidth(c);
            w = grid.GetColWidth(col);
        }
        const int y = row < 0 ? 0 : grid.GetTH_Height() + int(row) * grid.GetRowHeight();
        const int h = row < 0 ? grid.GetTH_Height() : grid.GetRowHeight();
        return QPoint(x + w / 2, y + h / 2);
    }
    void Mouse(int placeholder, QEvent::Type type, Qt::MouseButton button, QPoint p)
    {
        QWidget* view = View(placeholder);
        ASSERT_NE(view, nullptr);
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, p, view->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }
    void Click(int placeholder, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        Mouse(placeholder, QEvent::MouseButtonPress, b, p);
        Mouse(placeholder, QEvent::MouseButtonRelease, b, p);
        QApplication::processEvents(); // posted menu commands
    }
    void DoubleClick(int placeholder, QPoint p)
    {
        Mouse(placeholder, QEvent::MouseButtonPress, Qt::LeftButton, p);
        Mouse(placeholder, QEvent::MouseButtonRelease, Qt::LeftButton, p);
        Mouse(placeholder, QEvent::MouseButtonDblClick, Qt::LeftButton, p);
        Mouse(placeholder, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    }
    void ClickEntity(int col, long row, Qt::MouseButton b = Qt::LeftButton)
    {
        Click(kEntitiesPlaceholder, CellCentre(m_owner.entities, col, row), b);
    }
    void ClickAxis(int col, long row, Qt::MouseButton b = Qt::LeftButton)
    {
        Click(kAxesPlaceholder, CellCentre(m_owner.axes, col, row), b);
    }
    // A right click on the row with a menu choice queued (nullopt dismisses the menu).
    void EntityMenu(long row, std::optional<int> choice)
    {
        m_responder.QueueMenuChoice(choice);
        ClickEntity(0, row, Qt::RightButton);
    }
    void AxisMenu(long row, std::optional<int> choice)
    {
        m_responder.QueueMenuChoice(choice);
        ClickAxis(1, row, Qt::RightButton);
    }
    QLineEdit* Editor(int placeholder) const
    {
        QWidget* view = View(placeholder);
        return view ? view->findChild<QLineEdit*>("GridEditor") : nullptr;
    }
    // Types into the open editor and presses Enter.
    void Type(int placeholder, const std::string& text)
    {
        QLineEdit* editor = Editor(placeholder);
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromStdString(text));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Ids of the last menu shown.
    std::vector<int> LastMenu() const
    {
        std::vector<int> ids;
        if (!m_responder.Menus().empty())
            for (const auto& [id, text] : m_responder.Menus().back())
                ids.push_back(id);
        return ids;
    }

    // First: the host's working folder is the current one when it is made (test programs run in
    // parallel, and the host keeps working files there).
    support::ScratchFolder m_folder{"splinta-grids"};
    ostrana::Host m_host;
    support::InProcessModule m_module{m_host};
    ostrana::ScriptedInteraction m_script;
    fw::TestResponder m_responder;
    CCurrentVariation m_current{GetSetOfVariants()};
    fw::CDialog m_dialog{kGridsDialog}; // before the grids, which go first, as in the main dialog
    FakeOwner m_owner{m_current};
};
