#include "splinta/persistence/storage/ExplodeDataStorage.h"

#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/KeywordStream.h"

#include <cstdint>
#include <vector>

namespace {

ExplodeDataSave_t g_lastSave;

// The whole working file in memory: one read, and the reader then never waits on the disk.
// A read that falls short leaves a shorter stream, which the reader reports as ending early.
std::vector<uint8_t> ReadWhole(FileSlot_t* file)
{
    std::vector<uint8_t> bytes;
    const int32_t length = FileLength(file);
    if (length <= 0)
        return bytes;
    bytes.resize(static_cast<std::size_t>(length));
    bytes.resize(FileRead(file, bytes.data(), static_cast<uint32_t>(length)));
    return bytes;
}

bool RecordSave(bool succeeded)
{
    g_lastSave.m_attempted = true;
    g_lastSave.m_succeeded = succeeded;
    g_lastSave.m_fileError = succeeded ? 0 : FileLastError();
    return succeeded;
}

} // namespace

bool LoadExplodeData(CZorvEmbeddedFile& file, CCurrentVariation& current)
{
    CSetOfVariants& variants = current.Variants();
    variants.ResetVariations();
    bool complete = false;
    if (file.Open(kEmbeddedReadMode, true)) {
        std::vector<uint8_t> bytes = ReadWhole(file.Handle());
        file.Close();
        FileStream_t stream(bytes);
        complete = variants.Read(stream);
        // A stream may hold no variation at all; the dialog always shows variation 0.
        if (variants.GetSize() == 0)
            variants.SetSize(1);
    }
    current.Restart();
    return complete;
}

bool SaveExplodeData(CZorvEmbeddedFile& file, CSetOfVariants& variants)
{
    std::vector<uint8_t> bytes;
    {
        FileStream_t memory(bytes);
        variants.Write(memory);
    }
    // The first save embeds a local file that already holds the whole stream, so that a failed
    // first save leaves no embedded file that cannot be read; later saves replace the working
    // file's content in one step.
    const bool written = file.FindInDrawing() ? file.ReplaceContent(bytes) : file.CreateInDrawing(bytes);
    if (!written)
        return RecordSave(false);
    variants.SetModified(false);
    return RecordSave(true);
}

const ExplodeDataSave_t& LastExplodeDataSave()
{
    return g_lastSave;
}
