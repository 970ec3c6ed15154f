// Every small dialog's window: its title, size, and each control's id, kind, rectangle and text.
#include "DialogFixture.h"

#include "platform/framework/DialogTemplate.h"
#include "platform/framework/Edit.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/ui/dialogs/Dlg2dElementsNoGroup.h"
#include "splinta/ui/dialogs/DlgAssignOptions.h"
#include "splinta/ui/dialogs/DlgDefinePointData.h"
#include "splinta/ui/dialogs/DlgFileError.h"
#include "splinta/ui/dialogs/DlgOptions.h"
#include "splinta/ui/dialogs/DlgSelectParent.h"

#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Creates each small dialog's window without running it and compares it with a table of literal
// values. A row pairs a function that makes the dialog with the expected window, which in turn
// lists its controls. Positions and sizes are in dialog units and go through DialogUnitsToPixels
// before they are compared with the Qt geometry. Controls are found by id, while statics without
// one are only counted.
struct Control {
    int id;
    const char* cls; // Qt class of the window; null for a grid in a placeholder's place
    int x, y, w, h;
    // Compared only when cls is set, so the empty text of a grid row is not checked.
    const char* text;
    // Only true leads to a check, so a row that leaves it out says nothing about the control.
    bool readOnly = false; // edits
};

struct Expected {
    int templateId;
    const char* title;
    int w, h;
    // Every push button listed is compared with this id, so a second default button fails as well.
    int defaultButton;
    std::vector<Control> controls;
    int labels = 0; // statics without an id
};

} // namespace

TEST_F(DialogTest, EachDialogBuildsItsTemplate)
{
    // Stops the test at any other scale, since everything below compares sizes in pixels.
    ASSERT_DOUBLE_EQ(fw::DialogUnitScale(), 1.0);
    // The colours and the axis are captured by reference and handed to the dialogs, so they must
    // outlive every dialog made below.
    CColourData options[kColourOptionCount];
    LoadColourOptions(options);
    CExplodeAxis axis;
    struct Case {
        // A function rather than a finished dialog, so that each one is made when its turn comes
        // and is gone before the next.
        std::function<std::unique_ptr<fw::CDialog>()> make;
        Expected expected;
    };
    // Ids are unique only within one dialog: 3015 is an edit in 3001 and a grid in 3002. No
    // translations are set here, so texts such as "Abbrechen" are the dialogs' own.
    const Case cases[] = {
        {[] { return std::make_unique<CDlgDefinePointData>(); },
         {3001,
          "Define point/vector data",
          209,
          111,
          1,
          {{3013, "QLineEdit", 39, 17, 82, 14, "0"},
           {3014, "QLineEdit", 39, 37, 82, 14, "0"},
           {3015, "QLineEdit", 39, 57, 82, 14, "0"},
           {3011, "QPushButton", 143, 36, 59, 14, "Pick..."},
           {1, "QPushButton", 79, 90, 50, 14, "OK"},
           {2, "QPushButton", 152, 90, 50, 14, "Abbrechen"}},
          3}},
        {[&] { return std::make_unique<CDlgSelectParent>(&axis); },
         {3002,
          "Select Parent",
          148,
          183,
          1,
          {{1, "QPushButton", 7, 162, 50, 14, "OK"},
           {2, "QPushButton", 91, 162, 50, 14, "Abbrechen"},
           {3015, nullptr, 7, 30, 134, 106, ""}}}},
        {[&] { return std::make_unique<CDlgOptions>(options); },
         {3003,
          "Options",
          316,
          127,
          1,
          {{1, "QPushButton", 205, 106, 50, 14, "OK"},
           {2, "QPushButton", 259, 106, 50, 14, "Cancel"},
           {3019, "QGroupBox", 7, 23, 302, 63, "Colours"},
           {3018, nullptr, 21, 44, 278, 31, ""}}}},
        {[] { return std::make_unique<CDlg2dElementsNoGroup>(); },
         {3004,
          "2D Elements",
          316,
          108,
          1,
          {{1, "QPushButton", 205, 87, 50, 14, "OK"},
           {2, "QPushButton", 259, 87, 50, 14, "Cancel"},
           {3025, "QLabel", 7, 7, 302, 66, "INFO:2D - NoGroup"}}}},
        {[] { return std::make_unique<CDlgFileError>(); },
         {3005,
          "Open File Error",
          316,
          149,
          6,
          {{6, "QPushButton", 88, 47, 50, 14, "Yes"},
           {3027, "QTextEdit", 28, 7, 260, 32, "", true},
           {3030, "QLabel", 7, 82, 115, 8, "File name:"},
           {3028, "QLineEdit", 7, 92, 302, 14, "", true},
           {3031, "QLabel", 7, 113, 128, 8, "Current Dir:"},
           {3029, "QLineEdit", 7, 128, 302, 14, "", true},
           {7, "QPushButton", 177, 47, 50, 14, "No"}}}},
        {[] { return std::make_unique<CDlgAssignOptions>(); },
         {3006,
          "Options for dynamically assigning percentages",
          262,
          128,
          1,
          {{1, "QPushButton", 140, 107, 50, 14, "OK"},
           {2, "QPushButton", 205, 107, 50, 14, "Cancel"},
           {3034, "QLabel", 7, 30, 106, 8, "Start at percent"},
           {3033, "QLineEdit", 132, 29, 40, 14, "50"},
           {3035, "QLabel", 7, 54, 106, 8, "End at percent"},
           {3036, "QLineEdit", 132, 52, 40, 14, "100"}}}},
    };
    for (const Case& c : cases) {
        const Expected& e = c.expected;
        SCOPED_TRACE(e.templateId);
        std::unique_ptr<fw::CDialog> dlg = c.make();
        EXPECT_EQ(dlg->Template().id, e.templateId);
        // Every lookup below needs the window, so a failed creation ends the test.
        ASSERT_TRUE(dlg->Create());
        QWidget* top = FindWidget(*dlg, 0);
        ASSERT_NE(top, nullptr);
        const fw::CRect client = fw::DialogUnitsToPixels(0, 0, e.w, e.h);
        // QWidget::size() leaves out the window frame, so the template's size is compared with the
        // client area, without the title bar.
        EXPECT_EQ(top->size(), QSize(client.Width(), client.Height()));
        EXPECT_EQ(dlg->GetWindowText(), e.title);
        for (const Control& k : e.controls) {
            SCOPED_TRACE(k.id);
            QWidget* w = FindWidget(*dlg, k.id);
            ASSERT_NE(w, nullptr);
            const fw::CRect r = fw::DialogUnitsToPixels(k.x, k.y, k.w, k.h);
            // Checked for grids too: a grid must fill exactly the rectangle of the placeholder it
            // replaces.
            EXPECT_EQ(w->geometry(), QRect(r.left, r.top, r.Width(), r.Height()));
            if (k.cls) {
                EXPECT_STREQ(w->metaObject()->className(), k.cls);
                EXPECT_EQ(dlg->GetDlgItemText(k.id), k.text);
            }
            // The cast gives null for anything but a push button, so other controls skip this
            // check.
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                EXPECT_EQ(button->isDefault(), k.id == e.defaultButton);
            }
            if (k.readOnly) {
                // The cast is unchecked, so readOnly may be set only on rows whose control is an
                // edit. The multi-line QTextEdit is reached through CEdit as well.
                EXPECT_TRUE(static_cast<fw::CEdit*>(dlg->GetDlgItem(k.id))->IsReadOnly());
            }
        }
        int labels = 0;
        // Statics without an id carry the object name "-1". The search covers all descendants, and
        // each comparison adds 1 or 0, so labels with an id, such as 3025, do not count.
        for (QLabel* label : top->findChildren<QLabel*>())
            labels += label->objectName() == "-1";
        EXPECT_EQ(labels, e.labels);
        dlg->DestroyWindow();
    }
}
