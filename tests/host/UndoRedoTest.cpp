// The user's undo and redo over the host's journal: named steps, the redo list, and the working
// files a module writes behind the drawing's back becoming steps of their own.
#include "HostTestSupport.h"

#include "host/core/Host.h"

#include <fstream>
#include <iterator>

using namespace ostrana;

namespace {

// The scratch folder is a member of the base class, so it exists before m_host is built on its
// path and is removed only after m_host is gone.
class UndoRedo : public hosttest::InScratchFolder {
protected:
    // Reads the file on disk and not the entity's content, so a test can check the two separately.
    // A file that cannot be opened gives an empty vector.
    std::vector<uint8_t> WorkingBytes(const Entity& e)
    {
        std::ifstream f(m_host.GetDrawing().WorkingPath(e), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    // Goes around the drawing, which takes in the bytes only at CaptureWorkingFiles. The stream
    // closes on return, so the bytes are written out before a capture can follow.
    void WriteWorking(const Entity& e, const std::vector<uint8_t>& bytes)
    {
        std::ofstream f(m_host.GetDrawing().WorkingPath(e), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Host m_host{m_folder.Path()};
};

} // namespace

TEST_F(UndoRedo, StepsGoBackAndComeAgainUnderTheirNamesAndANewStepEndsTheRedoList)
{
    Drawing& d = m_host.GetDrawing();
    uint32_t a = d.AddBody(MakeBox(1, 1, 1), {});
    uint32_t b = d.AddBody(MakeBox(2, 2, 2), {});
    uint32_t c = d.AddLine({0, 0}, {1, 0});
    // Serials are taken while the entities exist, as the test looks them up by serial after each
    // undo and redo.
    const uint64_t sa = d.Find(a)->serial, sb = d.Find(b)->serial;
    EXPECT_FALSE(m_host.UndoStep()) << "nothing to undo yet";

    // Three handles go in but two entities are deleted, and the step's name carries the 2.
    ASSERT_EQ(m_host.DeleteEntities({a, b, 0xDEAD}), 2u) << "a stale handle is passed over";
    EXPECT_EQ(m_host.Journal().UndoName(d), "Delete 2 entities");
    ASSERT_TRUE(m_host.UndoStep());
    ASSERT_NE(d.FindSerial(sa), nullptr);
    ASSERT_NE(d.FindSerial(sb), nullptr);
    EXPECT_EQ(m_host.Journal().RedoName(), "Delete 2 entities");
    ASSERT_TRUE(m_host.RedoStep());
    EXPECT_EQ(d.FindSerial(sa), nullptr);
    EXPECT_EQ(d.FindSerial(sb), nullptr);
    // Undone once more so that the redo list holds a step; otherwise the next deletion would have
    // nothing to clear.
    ASSERT_TRUE(m_host.UndoStep());
    EXPECT_TRUE(m_host.Journal().CanRedo());

    m_host.DeleteEntities({c});
    EXPECT_FALSE(m_host.Journal().CanRedo()) << "a new step ends the redo list";
    EXPECT_EQ(m_host.Journal().UndoName(d), "Delete 1 entity");
    ASSERT_TRUE(m_host.UndoStep());
    EXPECT_FALSE(m_host.UndoStep())
        << "the first deletion was undone already; building the drawing is no step";
}

TEST_F(UndoRedo, AWorkingFileWrittenBehindTheDrawingsBackIsAStepOfItsOwn)
{
    Drawing& d = m_host.GetDrawing();
    // The lengths differ on purpose: undoing must bring the working file from four bytes back to
    // exactly three, not just overwrite its start.
    const std::vector<uint8_t> first{1, 2, 3}, second{9, 8, 7, 6};
    uint32_t h = d.AddEmbeddedFile("data.bin", first);
    const uint64_t serial = d.Find(h)->serial;
    ASSERT_EQ(WorkingBytes(*d.Find(h)), first);

    WriteWorking(*d.Find(h), second);
    m_host.CaptureWorkingFiles();
    EXPECT_EQ(d.FindSerial(serial)->content, second) << "taken into the drawing";
    EXPECT_EQ(m_host.Journal().UndoName(d), "Write data.bin");
    // Captures again with nothing written in between, so the count of finished steps must stay at
    // 1.
    m_host.CaptureWorkingFiles();
    EXPECT_EQ(m_host.Journal().FinishedSteps(), 1u) << "an unchanged file makes no step";

    ASSERT_TRUE(m_host.UndoStep());
    EXPECT_EQ(d.FindSerial(serial)->content, first);
    EXPECT_EQ(WorkingBytes(*d.FindSerial(serial)), first) << "the working file follows";
    ASSERT_TRUE(m_host.RedoStep());
    EXPECT_EQ(WorkingBytes(*d.FindSerial(serial)), second);
}

// The special name needs some text between the two pairs of dollar signs and the .splx ending.
// "$$Other$$.splx" gives "Other: explode data", while "$$$$.splx" has nothing between the pairs
// and falls back to "Write" and the file name.
TEST_F(UndoRedo, AModulesDataFileIsNamedByWhatItHoldsOtherFilesByTheirName)
{
    Drawing& d = m_host.GetDrawing();
    const struct {
        const char* file;
        const char* step;
    } cases[] = {
        {"$$Splinta$$.splx", "Splinta: explode data"},
        {"$$Other$$.splx", "Other: explode data"},
        {"$$Splinta$$.bin", "Write $$Splinta$$.bin"},
        {"$$$$.splx", "Write $$$$.splx"},
        {"notes.splx", "Write notes.splx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        uint32_t h = d.AddEmbeddedFile(c.file, {1});
        // Two bytes replace the single one the file was added with, so the capture finds a change
        // and makes a step. Files of earlier rows are unchanged by then and add none.
        WriteWorking(*d.Find(h), {2, 3});
        m_host.CaptureWorkingFiles();
        EXPECT_EQ(m_host.Journal().UndoName(d), c.step);
    }
}

TEST_F(UndoRedo, AFileWrittenRightAfterItWasCreatedIsUndoneWithItsCreation)
{
    // As a module's Close does: the embedded file is added (one step), then its working file
    // written; one undo takes both back, one redo brings back what was written.
    Drawing& d = m_host.GetDrawing();
    uint32_t h = d.AddEmbeddedFile("new.bin", {});
    const uint64_t serial = d.Find(h)->serial;
    // Adding the file to the drawing records no step, so the creation is reported to the journal
    // here. The write captured next joins that step, which leaves one finished step and not two.
    m_host.Journal().Created(serial);
    WriteWorking(*d.Find(h), {4, 5});
    m_host.CaptureWorkingFiles();
    EXPECT_EQ(m_host.Journal().FinishedSteps(), 1u);
    EXPECT_EQ(m_host.Journal().UndoName(d), "Add new.bin");
    ASSERT_TRUE(m_host.UndoStep());
    EXPECT_EQ(d.FindSerial(serial), nullptr);
    ASSERT_TRUE(m_host.RedoStep());
    ASSERT_NE(d.FindSerial(serial), nullptr);
    EXPECT_EQ(d.FindSerial(serial)->content, (std::vector<uint8_t>{4, 5}));
}

TEST_F(UndoRedo, AnImportIntoTheDrawingIsOneStep)
{
    Drawing& d = m_host.GetDrawing();
    d.AddLine({0, 0}, {1, 0});
    // Entities are keyed by serial, so this is the highest one before the import. JournalAdditions
    // uses it as the boundary: the three bodies after it form the step and the line stays out, so
    // the count goes from 4 to 1 and back to 4.
    const uint64_t last = d.Entities().rbegin()->first;
    for (int i = 0; i < 3; ++i)
        d.AddBody(MakeBox(1, 1, 1), Mat4::Translation({i * 2.0, 0, 0}));
    m_host.JournalAdditions("Import parts.step", last);
    EXPECT_EQ(m_host.Journal().UndoName(d), "Import parts.step");
    ASSERT_TRUE(m_host.UndoStep());
    EXPECT_EQ(d.Count(), 1u);
    ASSERT_TRUE(m_host.RedoStep());
    EXPECT_EQ(d.Count(), 4u);
}
