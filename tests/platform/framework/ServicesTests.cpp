// Save-file dialog, help window and popup menus.
#include "QtTestApp.h"

#include "platform/framework/FileDialog.h"
#include "platform/framework/HtmlHelp.h"
#include "platform/framework/Menu.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/TestResponder.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"

#include <QTextBrowser>

#include <filesystem>
#include <unistd.h>

using namespace fw;
namespace fs = std::filesystem;

namespace {

// Holds the working directory found at construction and puts it back on destruction, so a failed
// ASSERT that leaves the test early still returns the process to its starting folder.
struct CurrentFolderKeeper {
    fs::path saved = fs::current_path();
    ~CurrentFolderKeeper() { fs::current_path(saved); }
};

} // namespace

TEST(SaveFileDialog, PassesItsSettingsAndAnswersWithTheFullPath)
{
    CurrentFolderKeeper keep;
    // The process id keeps the folder apart from that of another test process running at the same
    // time.
    const fs::path folder = fs::temp_directory_path() / ("fw-save-" + std::to_string(getpid()));
    fs::create_directories(folder / "prt");

    struct Case {
        unsigned flags;
        const char* answer;
        const char* expectedName;
        bool folderChanges;
    };
    // The first answer lacks an extension, so the default one is added: "gear-Expl" becomes
    // "gear-Expl.prt". The second already ends in .prt and stays as it is. Only the second leaves
    // out OFN_NOCHANGEDIR, so only there does the accepted file's folder become the working
    // directory.
    const std::vector<Case> cases = {
        {OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, "gear-Expl", "gear-Expl.prt", false},
        {OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "other.prt", "other.prt", true},
    };
    for (const Case& c : cases) {
        fs::current_path(folder);
        // The dialog is never handed the responder; existing is enough for it to answer. A new one
        // in each pass keeps the request count at one.
        TestResponder responder;
        responder.QueueSaveFileAnswer((folder / "prt" / c.answer).string());
        CFileDialog dlg(false, "prt", "gear-Expl.prt", c.flags, "Ostrana files (*.prt)|*.prt||");
        dlg.SetInitialFolder((folder / "prt").string());
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetPathName(), (folder / "prt" / c.expectedName).string());
        EXPECT_EQ(dlg.GetFileExt(), "prt");
        EXPECT_EQ(fs::current_path() == folder / "prt", c.folderChanges) << c.expectedName;

        ASSERT_EQ(responder.SaveFileRequests().size(), 1u);
        const auto& req = responder.SaveFileRequests()[0];
        EXPECT_EQ(req.defaultExt, "prt");
        EXPECT_EQ(req.initialName, "gear-Expl.prt");
        EXPECT_EQ(req.initialFolder, (folder / "prt").string());
        EXPECT_EQ(req.filter, "Ostrana files (*.prt)|*.prt||");
        EXPECT_TRUE(req.promptOverwrite);
        EXPECT_TRUE(req.hideReadOnly);
    }
    // Cancelled: nothing chosen, the folder stays.
    fs::current_path(folder);
    TestResponder responder;
    // An empty optional stands for the user cancelling. The flags below lack OFN_NOCHANGEDIR, so
    // it is the cancelling alone that leaves the folder unchanged.
    responder.QueueSaveFileAnswer(std::nullopt);
    CFileDialog dlg(false, "prt", "x.prt", OFN_HIDEREADONLY, "Ostrana files (*.prt)|*.prt||");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetPathName(), "");
    EXPECT_EQ(fs::current_path(), folder);
    // Leave the folder before deleting it; the keeper's destructor would do so only after
    // remove_all.
    fs::current_path(keep.saved);
    fs::remove_all(folder);
}

TEST(Help, ShowsTheContentsPageFromTheHelpFolderNextToTheModule)
{
    const fs::path module = AfxGetModuleFileName();
    EXPECT_EQ(fs::path(HelpFolder()), module.parent_path() / "help");
    ASSERT_TRUE(fs::exists(fs::path(HelpFolder()) / "Contents.htm")) << "the build copies the help pages";

    TestResponder responder;
    // The page is the part after "::/", looked up in the help folder; the .chm name plays no part
    // in the path expected below.
    ASSERT_TRUE(HtmlHelp(nullptr, "Splinta.chm::/Contents.htm", HH_DISPLAY_TOPIC));
    QTextBrowser* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow")
            window = qobject_cast<QTextBrowser*>(w);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->source().toLocalFile().toStdString(),
              (fs::path(HelpFolder()) / "Contents.htm").string());
    EXPECT_TRUE(window->toPlainText().contains("Exploded View"));
    EXPECT_TRUE(responder.Messages().empty());

    // A page that is not there is reported, not shown.
    EXPECT_FALSE(HtmlHelp(nullptr, "Splinta.chm::/Missing.htm"));
    // No message had come up to the check above, so this one belongs to the missing page.
    ASSERT_EQ(responder.Messages().size(), 1u);
    window->close();
}

namespace {
class MenuOwner : public CWnd {
public:
    std::vector<int> commands;
    bool OnCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
};
} // namespace

TEST(PopupMenu, TheChosenCommandReachesTheOwnerAfterTheMenuCloses)
{
    MenuOwner owner;
    TestResponder responder;
    // Queued beforehand, because TrackPopupMenu returns only once the choice has been made.
    responder.QueueMenuChoice(4052);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 4050, "Delete row");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 4052, "Set as group parent");
    // The result says only whether something was chosen, 1 or 0; the id itself travels to
    // OnCommand.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 20, &owner), 1);
    EXPECT_TRUE(owner.commands.empty()); // posted, not sent
    QApplication::processEvents();
    EXPECT_EQ(owner.commands, std::vector<int>{4052});
    ASSERT_EQ(responder.Menus().size(), 1u);
    // The separator is not recorded, so two entries remain of the three appended.
    EXPECT_EQ(responder.Menus()[0],
              (TestResponder::Menu{{4050, "Delete row"}, {4052, "Set as group parent"}}));

    // Dismissed, or empty: no command.
    EXPECT_EQ(menu.TrackPopupMenu(0, 0, 0, &owner), 0);
    CMenu empty;
    empty.CreatePopupMenu();
    EXPECT_EQ(empty.TrackPopupMenu(0, 0, 0, &owner), 0);
    // Events are pumped again so that a command posted by mistake would show up in the list.
    QApplication::processEvents();
    EXPECT_EQ(owner.commands, std::vector<int>{4052});
    // The dismissed menu was shown and counts; the empty one never reached the responder.
    EXPECT_EQ(responder.Menus().size(), 2u);
}
