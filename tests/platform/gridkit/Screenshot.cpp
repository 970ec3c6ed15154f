// Draws a template dialog with two grids, as the module's main dialog will look, and saves a
// picture of it: `gridkit_screenshot out.png` (under xvfb-run, or offscreen).
#include "platform/framework/Dialog.h"
#include "platform/framework/Messages.h"
#include "platform/gridkit/UGCtrl.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

using namespace fw;
using namespace ug;

namespace {

// The ids tie this template to main(): the grids are attached at the placeholders 3003 and 3001,
// and 3000 is the object name by which main() finds the window to photograph. Changing one of
// these ids here means changing it there too.
const DialogTemplate kMain{
    3000,
    "Exploded View",
    432,
    341,
    DialogCaption | DialogModalFrame,
    {
        {3020, ControlKind::Static, 7, 7, 60, 8, "Variation", StyleCenter},
        {3021, ControlKind::ComboBox, 73, 7, 124, 71, "", StyleVScroll},
        {3022, ControlKind::PushButton, 207, 7, 104, 14, "Save as new variation"},
        {3024, ControlKind::PushButton, 321, 7, 104, 14, "Delete variation"},
        {3003, ControlKind::Placeholder, 7, 40, 216, 139},
        {3001, ControlKind::Placeholder, 233, 40, 192, 118},
        {3004, ControlKind::PushButton, 247, 166, 149, 14, "Add entities to current axis"},
        {3005, ControlKind::PushButton, 247, 183, 149, 14, "Add entities to current group"},
        {3012, ControlKind::PushButton, 64, 191, 103, 14, "Add axis/point"},
        {3032, ControlKind::CheckBox, 249, 202, 149, 15, "Make used entities invisible"},
        {3016, ControlKind::GroupBox, 7, 217, 418, 80, "Explode"},
        {3002, ControlKind::Slider, 32, 230, 393, 15, "", StyleNoTicks | StyleBoth},
        {3008, ControlKind::PushButton, 32, 253, 30, 14, "Stop"},
        {3010, ControlKind::PushButton, 76, 253, 30, 14, ">"},
        {3009, ControlKind::PushButton, 120, 253, 30, 14, "||"},
        {3011, ControlKind::PushButton, 182, 253, 149, 14, "Save current state as..."},
        {3013, ControlKind::PushButton, 182, 274, 149, 14, "Create work view"},
        {3014, ControlKind::PushButton, 7, 320, 110, 14, "Remove explode view data"},
        {3, ControlKind::PushButton, 134, 320, 50, 14, "Options"},
        {3026, ControlKind::PushButton, 229, 320, 50, 14, "Help"},
        {2, ControlKind::PushButton, 305, 320, 50, 14, "Cancel"},
        {3006, ControlKind::PushButton, 375, 320, 50, 14, "Close"},
    }};

// A COLORREF holds red in its lowest byte and blue in its third, so this is red 0xB4, green 0xB4,
// blue 0xE0: a pale blue.
constexpr COLORREF kHeading = 0x00E0B4B4;

// Fills the columns the way the module's grids do: fixed columns and one that takes the rest.
void ShareWidth(CUGCtrl& g, const std::vector<int>& widths)
{
    // A negative width marks a column that shares what is left over. The side heading counts as
    // fixed from the start, because it takes its room from the same client area.
    int fixed = g.GetSH_Width(), shared = 0;
    for (int w : widths)
        w < 0 ? ++shared : fixed += w;
    // With {80, -1, 50, 25} and a side heading of 20, fixed comes to 175; a client area 400 wide
    // with a scroll bar of 16 then leaves 209 for column 1.
    int free = g.GetClientRect().Width() - g.GetVS_Width() - fixed;
    for (size_t c = 0; c < widths.size(); ++c)
        g.SetColWidth(int(c), widths[c] < 0 ? free / std::max(1, shared) : widths[c]);
}

// Sample rows chosen to show the different looks of a cell in one picture: drop lists, ticked and
// empty check boxes, greyed read-only numbers and a coloured name.
class AxesGrid : public CUGCtrl {
public:
    void OnSetup() override
    {
        SetUserSizingMode(false);
        SetVScrollMode(UG_SCROLLTRACKING);
        SetNumberCols(4);
        SetSH_Width(20);
        const char* titles[] = {"Type", "Name", "Length", "En"};
        for (int c = 0; c < 4; ++c) {
            // Row -1 is the heading row, just as column -1 further down is the side heading.
            QuickSetText(c, -1, titles[c]);
            QuickSetBackColor(c, -1, kHeading);
        }
        const char* kinds[] = {"Axis", "Axis", "Axis", "Point", "Fixed", "Polyline", "Axis"};
        const char* names[] = {"X", "Y", "Z", "Centre", "Targets", "Path", "Shaft"};
        SetNumberRows(7);
        for (long r = 0; r < 7; ++r) {
            QuickSetCellType(0, r, UGCT_DROPLIST);
            // The label text carries the choices of the drop list, each ended by a newline; the
            // cell's own text, set next, is one of them.
            QuickSetLabelText(0, r, "Axis\nPoint\nFixed\nPolyline\n");
            QuickSetText(0, r, kinds[r]);
            QuickSetText(1, r, names[r]);
            // Rows 0 to 3 get 100, 112.5, 125 and 137.5; the rest get 0 and are greyed and locked
            // below.
            QuickSetNumber(2, r, r < 4 ? 100.0 + 12.5 * r : 0.0);
            QuickSetCellType(3, r, UGCT_CHECKBOX);
            QuickSetCellTypeEx(3, r, UGCT_CHECKBOXFLAT);
            // Row 2 alone stays unticked, so that the picture shows both states of the box.
            QuickSetBool(3, r, r != 2);
            if (r >= 4) {
                QuickSetBackColor(2, r, RGB(200, 200, 200));
                QuickSetReadOnly(2, r, true);
            }
        }
        QuickSetBackColor(1, 5, RGB(255, 200, 200));
        // This has to follow SetNumberCols and SetSH_Width, since the sum starts from the side
        // heading's width and the widths go to existing columns.
        ShareWidth(*this, {80, -1, 50, 25});
        // The arrow in the side heading marks row 0, the same row that GotoCell makes current.
        QuickSetCellType(-1, 0, UGCT_ARROW);
        QuickSetCellTypeEx(-1, 0, UGCT_ARROWRIGHT);
        GotoCell(1, 0);
    }
    bool OnCanSizeCol(int) override { return false; }
};

// Column 0 holds a number or a text in its place, and columns 1 to 4 are check boxes, two of them
// read-only.
class EntitiesGrid : public CUGCtrl {
public:
    void OnSetup() override
    {
        SetUserSizingMode(false);
        // ShareWidth at the end gives all five columns their own widths, so this default does not
        // show in the picture.
        SetDefColWidth(86);
        SetNumberCols(5);
        SetSH_Width(20);
        const char* titles[] = {"%", "Dyn", "3D", "GL", "En"};
        for (int c = 0; c < 5; ++c) {
            QuickSetText(c, -1, titles[c]);
            QuickSetBackColor(c, -1, kHeading);
        }
        SetNumberRows(5);
        for (long r = 0; r < 5; ++r) {
            for (int c = 1; c < 5; ++c) {
                QuickSetCellType(c, r, UGCT_CHECKBOX);
                // The flat boxes are the ones that can be changed (Dyn and En); 3D and GL keep the
                // plain check box type and are made read-only.
                if (c == 1 || c == 4)
                    QuickSetCellTypeEx(c, r, UGCT_CHECKBOXFLAT);
                QuickSetReadOnly(c, r, c == 2 || c == 3);
            }
            QuickSetBool(1, r, true);
            QuickSetBool(4, r, true);
            // Row 4 is the "2D entity" of the texts below, hence no tick under 3D.
            QuickSetBool(2, r, r != 4);
        }
        QuickSetNumber(0, 0, 0);
        QuickSetNumber(0, 1, 33.333333);
        QuickSetText(0, 2, "Parallel with 2");
        QuickSetBackColor(0, 2, RGB(255, 230, 150));
        QuickSetBackColor(1, 2, RGB(160, 160, 160));
        QuickSetBackColor(0, 1, RGB(255, 230, 150));
        QuickSetBool(3, 1, true);
        QuickSetNumber(0, 3, 100);
        QuickSetText(0, 4, "2D entity");
        // The four boxes and the side heading take 4 * 25 + 20 = 120; column 0 gets the rest.
        ShareWidth(*this, {-1, 25, 25, 25, 25});
        QuickSetCellType(-1, 1, UGCT_ARROW);
        QuickSetCellTypeEx(-1, 1, UGCT_ARROWRIGHT);
    }
};

} // namespace

// The exit code is 0 only when the picture has been written, so a script can rely on it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dialog.png");
    CDialog dlg(kMain);
    if (!dlg.Create())
        return 1;
    AxesGrid axes;
    EntitiesGrid entities;
    // The grids attach to controls of the dialog, so this comes after Create() has succeeded.
    axes.AttachGrid(&dlg, 3003);
    entities.AttachGrid(&dlg, 3001);
    dlg.GetDlgItem(3011)->EnableWindow(false);
    dlg.GetDlgItem(3013)->EnableWindow(false);
    dlg.GetDlgItem(3008)->EnableWindow(false);
    dlg.SetDlgItemText(3021, "Variant");
    dlg.ShowWindow(SW_SHOW);
    // Stays 1 if the event loop ends before the timer has taken the picture.
    int result = 1;
    // The delay gives the event loop time to lay out and paint the window. Capturing the locals by
    // reference works because exec() returns before they go out of scope.
    QTimer::singleShot(300, [&] {
        QWidget* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "3000")
                w = top;
        result = w && w->grab().save(out) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
