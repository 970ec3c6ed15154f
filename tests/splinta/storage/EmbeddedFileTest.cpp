// The explode data inside the drawing: the embedded file found, created, opened and removed through
// the real host core, and loading and saving through it, failed saves included.

#include "splinta/storage/StorageFixture.h"

#include "host/core/gate/Gate.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/persistence/FileLayer.h"
#include "splinta/persistence/storage/ExplodeDataStorage.h"
#include "splinta/persistence/storage/ZorvEmbeddedFile.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace storagetest;

namespace {

// While it lives, no file of this process may grow beyond a few bytes: writes beyond the limit
// fail as on a full disk (EFBIG, with the signal for it ignored).
class FileSizeLimit {
public:
    // Puts the limit in force for the life of the object, so each test opens a block around the
    // one save that should fail, and its checks and any retry after the block run without the
    // limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // The default action of SIGXFSZ ends the process, so the signal must be ignored before the
        // limit drops; a write past the limit then just returns an error.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Only the soft limit is lowered. The hard limit keeps its value, because a process
        // without privileges could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so the low limit is never in force while the
        // signal could end the process.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

// The helpers look into the drawing directly and not through CZorvEmbeddedFile, so a test checks
// the class's results by a second route.
class EmbeddedFile : public StorageTest {
protected:
    // The drawing's embedded files of the explode data's name.
    std::vector<const ostrana::Entity*> ExplodeDataEntities()
    {
        // The pointers lead to the drawing's entities, so ask again after a call that adds or
        // removes some. The name is compared exactly, and entities without a working name are
        // included.
        std::vector<const ostrana::Entity*> found;
        for (const auto& [serial, entity] : Drawing().Entities())
            if (entity.type == ostrana::type::EmbeddedFile && entity.fileName == kExplodeDataFileName)
                found.push_back(&entity);
        return found;
    }
    std::filesystem::path WorkingPath(const ostrana::Entity& entity) { return Drawing().WorkingPath(entity); }

    // Three variations, marked as edited.
    CSetOfVariants Edited()
    {
        CSetOfVariants variants;
        variants.ResetVariations();
        // Variation 0 comes from the reset. Those added by the new size already have axes, which
        // is why m_axes[0] of variation 2 can be set at once.
        variants.SetSize(3);
        variants[1].m_name = "Variation-2";
        variants[2].m_name = "Short";
        variants[2].m_axes[0].m_length = 12.0;
        // The flag has to be on at the start, or a test could not tell whether a save or a load
        // cleared it.
        variants.SetModified();
        return variants;
    }
};

TEST_F(EmbeddedFile, FirstSaveEmbedsTheFileAndWritesTheStreamToItsWorkingFile)
{
    CZorvEmbeddedFile file(kExplodeDataFileName);
    CSetOfVariants variants = Edited();
    ASSERT_TRUE(ExplodeDataEntities().empty());

    EXPECT_TRUE(SaveExplodeData(file, variants));
    EXPECT_FALSE(variants.IsModified());
    EXPECT_TRUE(LastExplodeDataSave().m_succeeded);
    const auto entities = ExplodeDataEntities();
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(file.WorkingName(), entities[0]->workingName);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / kExplodeDataFileName))
        << "the local file is deleted";
    // The comparison covers the whole file, so the embedded data must be the bare stream with
    // nothing before or after it.
    EXPECT_EQ(ReadFileBytes(WorkingPath(*entities[0])), Written(variants));

    // A second save reuses the embedded file.
    variants[2].m_name = "Longer";
    EXPECT_TRUE(SaveExplodeData(file, variants));
    ASSERT_EQ(ExplodeDataEntities().size(), 1u);
    EXPECT_EQ(ReadFileBytes(WorkingPath(*ExplodeDataEntities()[0])), Written(variants));
}

TEST_F(EmbeddedFile, DataSavedIntoTheDrawingLoadAgainAfterTheDrawingIsReopened)
{
    {
        // The block ends the life of this object, so the load further down has to find the
        // embedded file again in the reopened drawing.
        CZorvEmbeddedFile file(kExplodeDataFileName);
        CSetOfVariants variants = Edited();
        ASSERT_TRUE(SaveExplodeData(file, variants));
    }
    std::string error;
    ASSERT_EQ(m_host.SaveDrawing("saved.prt", &error), ostrana::SaveResult::Written) << error;
    ASSERT_TRUE(m_host.OpenDrawing("saved.prt", &error)) << error;

    CZorvEmbeddedFile file(kExplodeDataFileName);
    CSetOfVariants loaded;
    // The flag is set first so that finding it cleared after the load proves something.
    loaded.SetModified();
    CCurrentVariation current(loaded);
    // The load is handed only the current variation and reaches the set through it; the checks
    // below then read the set itself.
    EXPECT_TRUE(LoadExplodeData(file, current));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_EQ(loaded[2].m_name, "Short");
    EXPECT_EQ(loaded[2].m_axes[0].m_length, 12.0);
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(current.Index(), 0);
}

TEST_F(EmbeddedFile, LoadingADrawingWithoutExplodeDataCreatesNothing)
{
    CZorvEmbeddedFile file(kExplodeDataFileName);
    CSetOfVariants variants = Edited();
    CCurrentVariation current(variants);
    // A load that finds nothing still resets the set: the three edited variations give way to a
    // single default one with six axes.
    EXPECT_FALSE(LoadExplodeData(file, current));
    EXPECT_EQ(variants.GetSize(), 1);
    EXPECT_EQ(variants[0].m_name, "Variant");
    EXPECT_EQ(variants[0].m_axes.GetSize(), 6);
    EXPECT_TRUE(variants.IsModified()) << "a load that finds nothing leaves the flag";
    EXPECT_TRUE(ExplodeDataEntities().empty());
    EXPECT_TRUE(Messages().empty());
}

// Whatever the stored stream holds, the dialog gets at least one variation to show as variation 0.
TEST_F(EmbeddedFile, LoadingAStoredStreamLeavesAVariationToShow)
{
    // Builds just the head of a stream: keyword, version and number of variations. With the number
    // 0 no variation record has to follow, so the version 3 stream is complete as it stands.
    auto stream = [](int32_t version, int32_t variations) {
        std::vector<uint8_t> bytes;
        FileStream_t out(bytes);
        WriteStreamString(out, "Quendal Explosion");
        WriteStreamString(out, "Version");
        WriteStreamInt(out, version);
        WriteStreamInt(out, variations);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool complete;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"no variations", stream(3, 0), true, {}},
        {"unknown version", stream(7, 0), false, {"Error reading file: Invalid file version"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_responder.ClearRecords();
        Drawing().AddEmbeddedFile(kExplodeDataFileName, c.bytes);
        CZorvEmbeddedFile file(kExplodeDataFileName);
        CSetOfVariants variants = Edited();
        CCurrentVariation current(variants);
        EXPECT_EQ(LoadExplodeData(file, current), c.complete);
        std::vector<std::string> texts;
        for (const auto& message : Messages())
            texts.push_back(message.text);
        EXPECT_EQ(texts, c.messages);
        // Only a complete read clears the flag. The version 7 stream is refused, and the flag set
        // by Edited stays on.
        EXPECT_EQ(variants.IsModified(), !c.complete);
        ASSERT_EQ(variants.GetSize(), 1);
        EXPECT_EQ(variants[0].m_name, "Variant");
        EXPECT_EQ(variants[0].m_axes.GetSize(), 6);
        EXPECT_EQ(current.Index(), 0);
        EXPECT_EQ(current.Snapshot().m_axes.GetSize(), 6);
        // The first embedded file with a working name is the one used, so without this the second
        // case would read the stream of the first again.
        file.RemoveFromDrawing();
    }
}

TEST_F(EmbeddedFile, TheFirstWithAWorkingNameIsUsedAndRemoveDeletesEveryOne)
{
    const uint32_t other = Drawing().AddEmbeddedFile("other.bin", {1, 2, 3});
    const uint32_t otherCase = Drawing().AddEmbeddedFile("$$SPLINTA$$.splx", {9}); // names match by case
    const uint32_t blank = Drawing().AddEmbeddedFile(kExplodeDataFileName, {});
    Drawing().Find(blank)->workingName.clear(); // the host offers no working file for it
    const uint32_t first = Drawing().AddEmbeddedFile(kExplodeDataFileName, {4});
    Drawing().AddEmbeddedFile(kExplodeDataFileName, {5});

    CZorvEmbeddedFile file(kExplodeDataFileName);
    EXPECT_TRUE(file.FindInDrawing());
    EXPECT_EQ(file.WorkingName(), Drawing().Find(first)->workingName);
    ASSERT_TRUE(file.Open(kEmbeddedReadMode, true));
    uint8_t byte = 0;
    // The byte tells which file was opened: 4 is the content of the first one with a working name,
    // 5 would be that of the one after it.
    EXPECT_EQ(FileRead(file.Handle(), &byte, 1), 1u);
    EXPECT_EQ(byte, 4);
    file.Close();

    // Removal goes further than the search: it also deletes the entity without a working name,
    // which FindInDrawing passes over.
    file.RemoveFromDrawing();
    EXPECT_TRUE(ExplodeDataEntities().empty());
    EXPECT_NE(Drawing().Find(other), nullptr) << "other embedded files stay";
    EXPECT_NE(Drawing().Find(otherCase), nullptr);
    EXPECT_FALSE(file.FindInDrawing());
}

TEST_F(EmbeddedFile, AnEmbeddedFileWithoutWorkingNameIsPassedOverAndAnotherCreated)
{
    const uint32_t blank = Drawing().AddEmbeddedFile(kExplodeDataFileName, {});
    Drawing().Find(blank)->workingName.clear();
    CZorvEmbeddedFile file(kExplodeDataFileName);

    EXPECT_FALSE(file.Open(kEmbeddedReadMode, true));
    EXPECT_FALSE(file.Found());
    EXPECT_EQ(ExplodeDataEntities().size(), 1u) << "opening for reading creates nothing";

    CSetOfVariants variants = Edited();
    EXPECT_TRUE(SaveExplodeData(file, variants));
    const auto entities = ExplodeDataEntities();
    // The entities come in the order they were added, so index 0 is the blank one and index 1 the
    // one the save created.
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_TRUE(entities[0]->workingName.empty());
    EXPECT_EQ(file.WorkingName(), entities[1]->workingName);

    file.RemoveFromDrawing();
    EXPECT_TRUE(ExplodeDataEntities().empty());
}

TEST_F(EmbeddedFile, ASaveThatTheDiskRefusesFailsAndKeepsTheModifiedFlagAndTheStoredData)
{
    CZorvEmbeddedFile file(kExplodeDataFileName);
    CSetOfVariants variants = Edited();
    ASSERT_TRUE(SaveExplodeData(file, variants));
    // Taken before the next edit, so these are the bytes the failed save must leave in the working
    // file.
    const std::vector<uint8_t> stored = Written(variants);
    variants[1].m_name = "Edited after the save";
    variants.SetModified();
    {
        // The stream of three variations is longer than 64 bytes, so the save cannot write all of
        // it.
        FileSizeLimit full(64);
        EXPECT_FALSE(SaveExplodeData(file, variants));
    }
    EXPECT_TRUE(variants.IsModified());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(LastExplodeDataSave().m_attempted);
    EXPECT_FALSE(LastExplodeDataSave().m_succeeded);
    // The cause is kept in the record of the save as well as in the last file error, and both must
    // still hold it after the save has tidied up.
    EXPECT_EQ(LastExplodeDataSave().m_fileError, EFBIG);
    EXPECT_EQ(FileLastError(), EFBIG);
    ASSERT_EQ(ExplodeDataEntities().size(), 1u);
    EXPECT_EQ(ReadFileBytes(WorkingPath(*ExplodeDataEntities()[0])), stored) << "the old data stay whole";
    // Counts the entries of the folder; a temporary file left by the failed save would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), {}), 1)
        << "nothing but the working file is left in the folder";

    EXPECT_TRUE(SaveExplodeData(file, variants)) << "a retry after the fault succeeds";
    EXPECT_EQ(ReadFileBytes(WorkingPath(*ExplodeDataEntities()[0])), Written(variants));
}

TEST_F(EmbeddedFile, AFailedFirstSaveLeavesNoEmbeddedFile)
{
    CZorvEmbeddedFile file(kExplodeDataFileName);
    CSetOfVariants variants = Edited();
    {
        FileSizeLimit full(64);
        EXPECT_FALSE(SaveExplodeData(file, variants));
    }
    EXPECT_EQ(FileLastError(), EFBIG);
    // Unlike a failed save over existing data, a failed first save has nothing to fall back on, so
    // the drawing must end up as it was before.
    EXPECT_TRUE(ExplodeDataEntities().empty()) << "no entity whose content could not be read";
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path())) << "no local file left over";
    EXPECT_TRUE(variants.IsModified());
}

TEST_F(EmbeddedFile, ASaveWhoseLocalFileCannotBeMadeFailsWithoutEmbedding)
{
    // A folder of the name stands where the empty local file would be created.
    std::filesystem::create_directory(m_folder.Path() / kExplodeDataFileName);
    CZorvEmbeddedFile file(kExplodeDataFileName);
    CSetOfVariants variants = Edited();
    EXPECT_FALSE(SaveExplodeData(file, variants));
    EXPECT_TRUE(variants.IsModified());
    EXPECT_TRUE(ExplodeDataEntities().empty());
    // Opening a folder for writing gives EISDIR, and that code has to reach the caller unchanged.
    EXPECT_EQ(FileLastError(), EISDIR);
    EXPECT_EQ(LastExplodeDataSave().m_fileError, EISDIR);
}

namespace {
// The real host's gate, except that it refuses to delete anything.
uint32_t GateRefusingDeletes(void* block, uint32_t context, uint32_t code)
{
    constexpr uint32_t kDeleteEntity = 0x1D;
    // Returning 0 is the refusal. Other codes go on to the real gate with the same arguments, so
    // the entity can still be found and only its deletion fails.
    return code == kDeleteEntity ? 0 : ostrana::Gate::Enter(block, context, code);
}
} // namespace

TEST_F(EmbeddedFile, RemoveEndsWhenTheHostRefusesToDelete)
{
    Drawing().AddEmbeddedFile(kExplodeDataFileName, {4});
    CZorvEmbeddedFile file(kExplodeDataFileName);
    const HostGateFn real = HostGate;
    // The gate is a global pointer, so it is put back right after the call, before the check and
    // before another test uses the host.
    HostGate = &GateRefusingDeletes;
    file.RemoveFromDrawing(); // must come back, not spin on the entity it keeps finding
    HostGate = real;
    EXPECT_EQ(ExplodeDataEntities().size(), 1u);
}
