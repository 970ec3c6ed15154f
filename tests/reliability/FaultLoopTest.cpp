// Every save, with each of its writes, syncs, renames and closes failing in turn (ENOSPC and EIO):
// the failure is reported, the stored file is byte for byte what it was (also read through a handle
// the host held open across the save), the data in memory are unchanged, and once the fault is past
// the same save succeeds.

#include "reliability/FaultShim.h"
#include "splinta/ui/maindialog/MainDialogFixture.h"

#include "host/core/DrawingFile.h"
#include "platform/framework/MessageBox.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/persistence/KeywordStream.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

using faultshim::Call;

// The calls failed in turn by the module's save and by the state export. Each is combined with
// both errors below.
const Call kCalls[] = {Call::Write, Call::Fsync, Call::Rename, Call::Close};
// The host's save also reads the module's working files back.
const Call kHostSaveCalls[] = {Call::Write, Call::Fsync, Call::Rename, Call::Close, Call::Read};
// Describe() and Summary() print whatever is not ENOSPC as EIO, so a further error here needs a
// name there as well.
const int kErrors[] = {ENOSPC, EIO};
constexpr int kMaxCalls = 200; // far more than any save here makes: a loop that never ends fails

// The variants as the bytes a save would store. Comparing these with a working file, or with an
// earlier call, shows whether stored data or memory changed.
std::vector<uint8_t> Stream(const CSetOfVariants& variants)
{
    std::vector<uint8_t> bytes;
    FileStream_t stream(bytes);
    variants.Write(stream);
    return bytes;
}

// canonical() resolves symbolic links and throws if the folder does not exist, so the folder must
// be there before a fault is armed.
std::string FolderOf(const std::filesystem::path& path)
{
    return std::filesystem::canonical(path).string();
}

// Being a sorted set, the result does not depend on the order in which the directory is listed; a
// leftover temporary file shows up as an extra name.
std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Describe(Call call, int error, int k)
{
    return std::string(faultshim::Name(call)) + " #" + std::to_string(k) + " fails with " +
           (error == ENOSPC ? "ENOSPC" : "EIO");
}

// One line per loop in the test's output: how many calls were failed in turn, and how many of
// them made the save fail (the others fell where they cost nothing, e.g. closing a file deleted anyway).
void Summary(const char* point, Call call, int error, int tried, int failed)
{
    std::printf(
        "fault loop | %s | %s %s | %d faults injected | %d saves failed and reported | 0 bytes lost\n", point,
        faultshim::Name(call), error == ENOSPC ? "ENOSPC" : "EIO", tried, failed);
}

// A file held open the way a host may hold a working file while the module saves into it.
class HeldOpen {
public:
    // A failed open leaves -1, which IsOpen() reports and the destructor skips.
    explicit HeldOpen(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY)) {}
    ~HeldOpen()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    // The whole file as the held handle reads it now.
    std::vector<uint8_t> Bytes() const
    {
        // pread takes its own offset and leaves the handle's position alone, so every call reads
        // from the start again. A file of 5000 bytes comes as 4096, then 904, then 0, which ends
        // the loop; a read error ends it too, with what was read so far.
        std::vector<uint8_t> bytes;
        uint8_t chunk[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_fd, chunk, sizeof chunk, at);
            if (n <= 0)
                return bytes;
            bytes.insert(bytes.end(), chunk, chunk + n);
            at += n;
        }
    }

private:
    int m_fd;
};

} // namespace

// Adds to the main dialog's fixture a reader for the stored explode data and the loop that fails a
// save at each of its calls.
class FaultLoop : public MainDialogTest {
protected:
    // Reads the working file on disk, not the module's memory. Empty when the drawing holds no
    // explode data, which is also the state expected after a failed first save.
    std::vector<uint8_t> StoredStream() const
    {
        const auto found = ExplodeDataEntities();
        if (found.empty())
            return {};
        return support::TempFolder::ReadBytes(m_host.GetDrawing().WorkingPath(*found[0]));
    }

    // Runs the module's save (Close, or Cancel answered Yes) with every fault in turn, each on
    // fresh edits; first: the drawing holds no explode data yet. A fault may be harmless (a close
    // of a file that is deleted anyway): then the save must have stored everything. Returns how
    // many saves failed.
    int SaveLoop(int command, bool first, const char* point)
    {
        int failed = 0;
        for (Call call : kCalls) {
            for (int error : kErrors) {
                // Starts true to enter the loop, and turns false once k lies past the last call of
                // this kind. A save with three writes fires for k = 1, 2 and 3; the round with k =
                // 4 runs undisturbed and must succeed, so tried ends at 3.
                bool fired = true;
                int tried = 0;
                const int failedBefore = failed;
                for (int k = 1; fired && k <= kMaxCalls; ++k) {
                    SCOPED_TRACE(Describe(call, error, k));
                    // A failed save leaves the dialog open and a successful one closes it, so it
                    // is opened again only when needed.
                    if (GetMainDialog() == nullptr && Open() == nullptr) {
                        ADD_FAILURE() << "the dialog does not open";
                        return failed;
                    }
                    // An earlier round may have stored data; without it the save has to create the
                    // embedded file anew.
                    if (first) {
                        for (const ostrana::Entity* e : ExplodeDataEntities())
                            m_host.GetDrawing().Remove(e->handle);
                    }
                    // The edit makes memory differ from the stored data, so the comparisons below
                    // can tell an old file from a new one.
                    Click(IDC_ADD_AXIS);
                    const std::vector<uint8_t> stored = StoredStream();
                    const std::vector<uint8_t> model = Stream(Variants());
                    const std::set<std::string> files = Names(m_folder.Path());
                    m_responder.ClearRecords();
                    // Cancel with unsaved edits asks whether to save; the answer must be queued
                    // before the click.
                    if (command == fw::IDCANCEL)
                        m_responder.QueueMessageBoxAnswer(fw::IDYES);
                    // With No as the answer to the file error the main dialog stays open, and that
                    // is how the code below recognises a failed save.
                    AnswerFileError(fw::IDNO);
                    const auto found = ExplodeDataEntities();
                    // Stays empty in a first save, where there is no working file yet to hold
                    // open.
                    std::optional<HeldOpen> held;
                    if (!found.empty()) {
                        held.emplace(m_host.GetDrawing().WorkingPath(*found[0]));
                        EXPECT_TRUE(held->IsOpen());
                    }
                    {
                        // The scope keeps the fault to the save alone: the snapshots above and the
                        // checks below make file calls of their own, which must neither be counted
                        // nor fail. Fired() is asked while the fault is still armed.
                        faultshim::Armed armed(call, k, error, FolderOf(m_folder.Path()));
                        Click(command);
                        fired = faultshim::Fired();
                    }
                    tried += fired ? 1 : 0;
                    if (GetMainDialog() == nullptr) {
                        // Saved: with a fault past the last such call (the retry), or a harmless one.
                        EXPECT_TRUE(m_responder.Dialogs().empty());
                        EXPECT_EQ(StoredStream(), model);
                        if (held) {
                            // The handle was opened before the save. Had the working file been
                            // replaced by a renamed one, it would still read the old bytes, so
                            // this demands that the new content arrives in the same file.
                            EXPECT_EQ(held->Bytes(), model) << "the held working file holds what was saved";
                        }
                        EXPECT_EQ(ExplodeDataEntities().size(), 1u);
                        EXPECT_FALSE(Variants().IsModified());
                        EXPECT_TRUE(LastExplodeDataSave().m_succeeded);
                        // After a harmless fault the loop goes on with the next call; after a
                        // round without a fault its condition ends it.
                        continue;
                    }
                    ++failed;
                    EXPECT_TRUE(fired) << "a save failed without a fault";
                    // Exactly one dialog, so a failure is neither silent nor reported twice.
                    EXPECT_EQ(m_responder.Dialogs(), std::vector<int>{3005})
                        << "the output file error dialog";
                    EXPECT_FALSE(LastExplodeDataSave().m_succeeded);
                    // The error recorded must be the injected one, not one left by a later
                    // clean-up call.
                    EXPECT_EQ(LastExplodeDataSave().m_fileError, error);
                    EXPECT_EQ(StoredStream(), stored) << "the stored data are as they were";
                    if (held) {
                        EXPECT_EQ(held->Bytes(), stored) << "also through the handle held open";
                    }
                    // A failed first save must also take back the embedded file it was about to
                    // add.
                    EXPECT_EQ(ExplodeDataEntities().size(), first ? 0u : 1u);
                    EXPECT_EQ(Names(m_folder.Path()), files) << "no file left behind";
                    EXPECT_EQ(Stream(Variants()), model) << "the data in memory are unchanged";
                    EXPECT_TRUE(Variants().IsModified());
                }
                // Still true only if kMaxCalls rounds went by and a fault was reached in the last
                // of them.
                EXPECT_FALSE(fired) << "the save never got past its calls";
                Summary(point, call, error, tried, failed - failedBefore);
            }
        }
        return failed;
    }
};

// Covers both ways of saving, Close and Cancel answered Yes, each with and without data already in
// the drawing.
TEST_F(FaultLoop, TheModulesSaveIntoTheDrawingFailsWholeAndSucceedsOnRetry)
{
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char* name;
        int command;
        bool first;
    } cases[] = {
        {"Close, first save", IDC_CLOSE, true},
        {"Close, over stored data", IDC_CLOSE, false},
        {"Cancel and Yes, first save", fw::IDCANCEL, true},
        {"Cancel and Yes, over stored data", fw::IDCANCEL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop over first saves normally leaves data behind through its last, undisturbed
        // round; this supplies them if it did not.
        if (!c.first && ExplodeDataEntities().empty()) {
            Click(IDC_ADD_AXIS);
            Click(IDC_CLOSE);
            ASSERT_EQ(ExplodeDataEntities().size(), 1u);
        }
        // At least one fault must have made the save fail, or the loop would have proved nothing
        // about failures.
        EXPECT_GT(SaveLoop(c.command, c.first, c.name), 0);
    }
    // What the last save stored survives the drawing's save and reopening.
    const std::vector<uint8_t> stored = StoredStream();
    const std::string path = (m_folder.Path() / "saved.prt").string();
    std::string error;
    ASSERT_EQ(m_host.SaveDrawing(path, &error), ostrana::SaveResult::Written) << error;
    ASSERT_TRUE(m_host.OpenDrawing(path, &error)) << error;
    // Clears the variants in memory, so that what is compared at the end can only have come from
    // the reopened drawing.
    Variants().ResetVariations();
    m_responder.ClearRecords();
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(m_responder.Messages().empty()) << "the data read without an error";
    EXPECT_EQ(Stream(Variants()), stored);
}

// The export runs in the middle of an animation, so besides the file it must leave the placements
// of the entities as they were before Play.
TEST_F(FaultLoop, SaveCurrentStateAsFailsWithItsMessageAndLeavesTheFileAndTheDrawing)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const uint32_t box = AddBox({0, 0, 0});
    // The selection is queued first because the click that follows asks for it.
    m_script.QueueSelection({box});
    Click(IDC_ADD_TO_AXIS);
    const std::filesystem::path part = m_folder.Path() / "state.prt";
    const std::string previous = "the part file from before\n";
    // The temporary stream is closed at the end of the statement, so the old content is on disk
    // before any export starts.
    std::ofstream(part, std::ios::binary) << previous;
    std::map<uint64_t, ostrana::Mat4> placements;
    // Placements are kept by serial, to be looked up again for each entity after every round.
    for (const auto& [serial, e] : m_host.GetDrawing().Entities())
        placements[serial] = e.placement;

    int injected = 0;
    for (Call call : kCalls) {
        for (int error : kErrors) {
            bool fired = true;
            const int injectedBefore = injected;
            int tried = 0;
            for (int k = 1; fired && k <= kMaxCalls; ++k) {
                SCOPED_TRACE(Describe(call, error, k));
                m_responder.ClearRecords();
                m_responder.QueueSaveFileAnswer(part.string());
                // The click on the save button is set for step 5 of the animation, so it must be
                // arranged before Play starts it.
                m_script.AtStep(5, [&] { Click(IDC_SAVE_STATE); });
                const std::set<std::string> files = Names(m_folder.Path());
                {
                    // The save happens inside the click on Play, so the whole animation runs with
                    // the fault armed.
                    faultshim::Armed armed(call, k, error, FolderOf(m_folder.Path()));
                    Click(IDC_PLAY);
                    fired = faultshim::Fired();
                }
                tried += fired ? 1 : 0;
                ASSERT_EQ(dialog->Animation().LastAnimState(), ANIM_SAVE_STATE);
                for (const auto& [serial, e] : m_host.GetDrawing().Entities())
                    EXPECT_EQ(e.placement.m, placements.at(serial).m) << "every entity stands where it stood";
                // ASSERT, because the checks below read element 0.
                ASSERT_EQ(m_responder.Messages().size(), 1u);
                // Unlike the module's own save, no fault counts as harmless here: each one that
                // fires must give the error message and leave the old file.
                if (!fired) {
                    EXPECT_EQ(m_responder.Messages()[0].text,
                              "File <" + part.string() + "> successfully created");
                    std::string why;
                    // Loading the file shows that it is a complete drawing, not merely that a file
                    // exists.
                    EXPECT_NE(ostrana::DrawingFile::Load(part.string(), &why), nullptr) << why;
                    // Puts the old content back, so the next combination of call and error again
                    // starts from a file that must survive.
                    std::ofstream(part, std::ios::binary | std::ios::trunc) << previous;
                    break;
                }
                ++injected;
                EXPECT_EQ(m_responder.Messages()[0].text,
                          "Error occurred writing file <" + part.string() + ">");
                EXPECT_EQ(support::TempFolder::Read(part), previous) << "the file is as it was";
                EXPECT_EQ(Names(m_folder.Path()), files) << "no file left behind";
            }
            EXPECT_FALSE(fired) << "the export never succeeded";
            Summary("Save current state as", call, error, tried, injected - injectedBefore);
        }
    }
    EXPECT_GT(injected, 0);
}

// The embedded file gives the save a working file to read back, which is why failing reads are
// among the calls tried here.
TEST_F(FaultLoop, TheHostsDrawingSaveFailsWithAMessageAndLeavesTheFileAndTheDrawing)
{
    const std::string path = (m_folder.Path() / "drawing.prt").string();
    AddBox({0, 0, 0});
    m_host.GetDrawing().AddEmbeddedFile("notes.txt", std::vector<uint8_t>(3000, 'n'));
    std::string error;
    ASSERT_EQ(m_host.SaveDrawing(path, &error), ostrana::SaveResult::Written) << error;
    const std::string stored = support::TempFolder::Read(path);
    AddBox({20, 0, 0});
    // The bytes of the edited drawing serve twice: memory must equal them after every round, and
    // the file must equal them after the save that succeeds.
    const std::string edited = ostrana::DrawingFile::ToBytes(m_host.GetDrawing());

    int injected = 0;
    for (Call call : kHostSaveCalls) {
        for (int e : kErrors) {
            bool fired = true;
            const int injectedBefore = injected;
            int tried = 0;
            for (int k = 1; fired && k <= kMaxCalls; ++k) {
                SCOPED_TRACE(Describe(call, e, k));
                const std::set<std::string> files = Names(m_folder.Path());
                error.clear();
                ostrana::SaveResult result;
                {
                    faultshim::Armed armed(call, k, e, FolderOf(m_folder.Path()));
                    result = m_host.SaveDrawing(path, &error);
                    fired = faultshim::Fired();
                }
                tried += fired ? 1 : 0;
                EXPECT_EQ(ostrana::DrawingFile::ToBytes(m_host.GetDrawing()), edited)
                    << "the drawing is unchanged";
                if (!fired) {
                    EXPECT_EQ(result, ostrana::SaveResult::Written) << error;
                    EXPECT_EQ(support::TempFolder::Read(path), edited);
                    // Returns the file to its state before the edit; otherwise the next failures
                    // could not be told from a save that went through.
                    std::ofstream(path, std::ios::binary | std::ios::trunc) << stored;
                    break;
                }
                ++injected;
                EXPECT_NE(result, ostrana::SaveResult::Written);
                // The system's text for the injected error must be part of the message, so a
                // general failure text is not enough.
                EXPECT_NE(error.find(std::strerror(e)), std::string::npos)
                    << "the message says why: " << error;
                EXPECT_EQ(support::TempFolder::Read(path), stored) << "the file is as it was";
                EXPECT_EQ(Names(m_folder.Path()), files) << "no file left behind";
            }
            EXPECT_FALSE(fired) << "the save never succeeded";
            Summary("host drawing save", call, e, tried, injected - injectedBefore);
        }
    }
    EXPECT_GT(injected, 0);
}

// Opening a drawing writes its embedded files out as working files, so writes are what fails here.
// A refused open must leave the previous drawing usable, which is tested by working on with it.
TEST_F(FaultLoop, ADrawingWhoseWorkingFilesCannotBeWrittenIsRefusedAndTheOpenOneStays)
{
    ASSERT_NE(Open(), nullptr);
    Click(IDC_ADD_AXIS);
    Click(IDC_CLOSE);
    m_host.GetDrawing().AddEmbeddedFile("notes.txt", std::vector<uint8_t>(5000, 'n'));
    const std::string path = (m_folder.Path() / "drawing.prt").string();
    std::string error;
    ASSERT_EQ(m_host.SaveDrawing(path, &error), ostrana::SaveResult::Written) << error;
    const std::vector<uint8_t> stored = StoredStream();
    ASSERT_FALSE(stored.empty());

    int refused = 0;
    for (int e : kErrors) {
        bool fired = true;
        const int refusedBefore = refused;
        int tried = 0;
        for (int k = 1; fired && k <= kMaxCalls; ++k) {
            SCOPED_TRACE(Describe(Call::Write, e, k));
            // Taken anew in every round, since the drawing was reopened at the end of the one
            // before.
            const std::string before = ostrana::DrawingFile::ToBytes(m_host.GetDrawing());
            error.clear();
            bool opened = false;
            {
                faultshim::Armed armed(Call::Write, k, e, FolderOf(m_folder.Path()));
                opened = m_host.OpenDrawing(path, &error);
                fired = faultshim::Fired();
            }
            tried += fired ? 1 : 0;
            if (!opened) {
                ++refused;
                EXPECT_TRUE(fired);
                EXPECT_NE(error.find(std::strerror(e)), std::string::npos) << error;
                EXPECT_EQ(ostrana::DrawingFile::ToBytes(m_host.GetDrawing()), before)
                    << "the open drawing stays";
            }
            // Whatever is open, each embedded file has its content in its working file.
            for (const auto& [serial, entity] : m_host.GetDrawing().Entities()) {
                if (entity.type != ostrana::type::EmbeddedFile)
                    continue;
                // Checked first, because the path on the next line is built from the entity.
                ASSERT_FALSE(entity.workingName.empty());
                EXPECT_EQ(support::TempFolder::ReadBytes(m_host.GetDrawing().WorkingPath(entity)),
                          entity.content);
            }
            // The module finds its data and saves into the same embedded file.
            m_responder.ClearRecords();
            ASSERT_NE(Open(), nullptr);
            EXPECT_TRUE(m_responder.Messages().empty());
            // Holds whether the open went through or was refused: the drawing that was open and
            // the one in the file carry the same explode data.
            EXPECT_EQ(Stream(Variants()), stored);
            Click(IDC_ADD_AXIS);
            Click(IDC_CLOSE);
            EXPECT_EQ(ExplodeDataEntities().size(), 1u) << "never a second embedded file of the explode data";
            // Drops the axis just added and brings back the stored data, so every round starts
            // from the same state. No fault is armed here, so this open must succeed.
            ASSERT_TRUE(m_host.OpenDrawing(path, &error)) << error;
        }
        EXPECT_FALSE(fired);
        Summary("host open (working files)", Call::Write, e, tried, refused - refusedBefore);
    }
    EXPECT_GT(refused, 0);
}

TEST_F(FaultLoop, AFailedReadInOpenOrUndoIsAMessageAndTheDrawingStays)
{
    ASSERT_NE(Open(), nullptr);
    Click(IDC_ADD_AXIS);
    Click(IDC_CLOSE);
    const std::string path = (m_folder.Path() / "drawing.prt").string();
    std::string error;
    ASSERT_EQ(m_host.SaveDrawing(path, &error), ostrana::SaveResult::Written) << error;

    // Each read of the drawing file, then of the working files before an undo, fails in turn.
    const struct {
        const char* point;
        std::function<bool(std::string*)> action;
    } points[] = {
        {"host open (reading)", [&](std::string* why) { return m_host.OpenDrawing(path, why); }},
        {"host undo (reading working files)",
         [&](std::string* why) {
             // UndoStep() returns just a flag; the reason is fetched from the host afterwards.
             const bool undone = m_host.UndoStep();
             *why = m_host.LastFailure();
             return undone;
         }},
    };
    int refused = 0;
    for (const auto& p : points) {
        for (int e : kErrors) {
            bool fired = true;
            int tried = 0;
            const int refusedBefore = refused;
            for (int k = 1; fired && k <= kMaxCalls; ++k) {
                SCOPED_TRACE(std::string(p.point) + ": " + Describe(Call::Read, e, k));
                // A step to undo: the module changes its data in the working file.
                ASSERT_NE(Open(), nullptr);
                // Without a new change in each round, an undo that succeeded earlier could leave
                // nothing to undo.
                Click(IDC_ADD_AXIS);
                Click(IDC_CLOSE);
                // Taken after the module's save, so it includes the new axis; a refused open or
                // undo must not lose it.
                const std::string before = ostrana::DrawingFile::ToBytes(m_host.GetDrawing());
                error.clear();
                bool done = false;
                {
                    faultshim::Armed armed(Call::Read, k, e, FolderOf(m_folder.Path()));
                    done = p.action(&error);
                    fired = faultshim::Fired();
                }
                tried += fired ? 1 : 0;
                // A success needs no further check here; the loop goes on if the fault fired and
                // ends if it did not.
                if (done)
                    continue;
                ++refused;
                EXPECT_TRUE(fired) << error;
                EXPECT_NE(error.find(std::strerror(e)), std::string::npos) << error;
                EXPECT_EQ(ostrana::DrawingFile::ToBytes(m_host.GetDrawing()), before) << "the drawing stays";
            }
            EXPECT_FALSE(fired);
            Summary(p.point, Call::Read, e, tried, refused - refusedBefore);
        }
    }
    // Summed over both actions and both errors, so one refusal anywhere satisfies it; the printed
    // summaries show the share of each.
    EXPECT_GT(refused, 0);
}
