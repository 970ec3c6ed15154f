/*
 * Turns a numeric operation code and a raw parameter block into calls on the Host, and writes the
 * results back into the module's memory. Dispatch is the entry: it serves short operations itself
 * and passes the rest to Op handlers. These read fields at fixed byte offsets, turn 32-bit
 * addresses into pointers where 0 means null, and test required ones before use. Entities reach
 * the module as flat records, and matrices pass through the Host's placement convention on the way
 * in and out. Loops such as enumeration and selection call back into the module through the Gate
 * while the handler is still running. Between calls the decoder keeps no state of its own except
 * the list of unknown codes.
 */
#include "host/core/gate/BlockDecoder.h"

#include "host/core/FileBytes.h"
#include "host/core/Host.h"
#include "host/core/gate/Blocks.h"
#include "host/core/gate/EntityRecord.h"
#include "host/core/gate/Gate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ostrana {

namespace {

// Compares each element's record offset with its place in a packed 4 by 4 array of doubles.
// Element (1, 2) must lie at (1 * 4 + 2) * 8 = 48. Being constexpr, it lets the assertion below
// stop the build if the two layouts ever drift apart.
constexpr bool RecordIsRowByRow()
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (mat::Element(i, j) != static_cast<size_t>(i * 4 + j) * sizeof(double))
                return false;
    return true;
}
static_assert(RecordIsRowByRow() && sizeof(Mat4::m) == 16 * sizeof(double),
              "a matrix record's 16 doubles lie as Mat4 keeps them: one copy reads them all");

// Every dynamic frame reads one matrix per entity: a single copy.
void ReadMatrixInto(const uint8_t* m, Mat4& r)
{
    // Copies 128 bytes, the 16 doubles only. The u32 trailer behind them is not read, so its value
    // never matters on input.
    std::memcpy(&r.m, m, sizeof r.m);
}

Mat4 ReadMatrix(const uint8_t* m)
{
    Mat4 r;
    ReadMatrixInto(m, r);
    return r;
}

// Writes one element at a time and then zeroes the trailer at offset 128, so the destination needs
// the full 132 bytes, four more than reading takes.
void WriteMatrix(uint8_t* m, const Mat4& v)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            PutF64(m, mat::Element(i, j), v.m[i][j]);
    Put32(m, mat::Trailer, 0);
}

// Three packed doubles, 24 bytes in all. GetF64 copies bytes, so the address need not be aligned.
Vec3 ReadPoint(const uint8_t* p)
{
    return {GetF64(p, 0), GetF64(p, 8), GetF64(p, 16)};
}

void WritePoint(uint8_t* p, const Vec3& v)
{
    PutF64(p, 0, v.x);
    PutF64(p, 8, v.y);
    PutF64(p, 16, v.z);
}

// A placement record read or written in the host's convention (entities keep the column form).
Mat4 ReadPlacement(const uint8_t* record, PlacementConvention convention)
{
    // In the Row convention the translation lies in row 3 of the record, and transposing moves it
    // to column 3. The double at offset 96, element (3, 0), ends up as m[0][3].
    Mat4 m = ReadMatrix(record);
    return convention == PlacementConvention::Row ? m.Transposed() : m;
}

// The inverse of ReadPlacement: the same convention must be used both ways, or a placement that is
// read and handed back comes out transposed.
void WritePlacement(uint8_t* record, const Mat4& placement, PlacementConvention convention)
{
    WriteMatrix(record, convention == PlacementConvention::Row ? placement.Transposed() : placement);
}

// The offsets are parameters because each block has its own mask fields. The low word goes first
// into the TypeMask, then the high one.
TypeMask MaskAt(const uint8_t* b, size_t low, size_t high)
{
    return TypeMask{Get32(b, low), Get32(b, high)};
}

constexpr size_t MaxName = 1024;
// 4,194,304 handles, which is 16 MiB at four bytes each. The limit bounds the allocation made from
// a count the module supplies, and keeps i * 4u far from 32-bit overflow.
constexpr uint32_t MaxDynamicEntities = 1u << 22;

} // namespace

// The meaning of the answer depends on the code: often 1 for done and 0 for not, but a count for
// SelectEntities, a byte count for GetEntityName and a SaveResult for SaveDrawingAs. Some
// operations answer 0 whatever happened.
uint32_t BlockDecoder::Dispatch(uint32_t code, uint8_t* b)
{
    Host& host = m_host;
    // Operations that read no block.
    switch (code) {
    case op::RefreshDisplay:
        host.RefreshDisplay();
        return 0;
    case op::GetMaxEntityDataSize:
        return host.MaxEntityDataSize();
    default:
        break;
    }
    // The codes above must come first because they may arrive without a block. From here on a null
    // block answers 0 before any field is read, and an unknown code that comes with one is not
    // recorded.
    if (!b)
        return 0;
    switch (code) {
    case op::RunHostCommand:
        host.RunHostCommand(EntityRecord::Text(Get32(b, blk::RunHostCommand::Name), MaxName));
        return 0;
    case op::AddEntity:
        return OpAddEntity(b);
    case op::PickEntity:
        return OpPickEntity(b);
    case op::ReplaceEntity:
        return OpReplaceEntity(b);
    case op::EnumerateEntities:
        return OpEnumerateEntities(b);
    case op::SetSelectionFilter:
        host.SetSelectionFilter(
            MaskAt(b, blk::SetSelectionFilter::MaskLow, blk::SetSelectionFilter::MaskHigh));
        return 0;
    case op::DeleteEntity:
        return OpDeleteEntity(b);
    case op::ReadEntity:
        return OpReadEntity(b);
    case op::GetDefaultAttributes: {
        uint8_t* a = AddressOf(Get32(b, blk::GetDefaultAttributes::Attributes));
        if (a) {
            auto def = Host::DefaultAttributes(Get16(b, blk::GetDefaultAttributes::Type));
            // The array's size is fixed at compile time to the 8 bytes the record promises. The
            // module's room is 12 bytes, and the last four are left as they were.
            static_assert(def.size() == attr::Written);
            std::memcpy(a, def.data(), def.size());
        }
        return 0;
    }
    case op::GetDrawingFileName: {
        char* out = AddressOf<char>(Get32(b, blk::GetDrawingFileName::Buffer));
        // A name that does not fit is not given cut short: the module would make names from it.
        const std::string& name = host.GetDrawing().FileName();
        // The terminating zero must fit too: 639 characters fill the 640 bytes exactly, while a
        // name of 640 is refused.
        if (!out || name.empty() || name.size() >= blk::GetDrawingFileName::BufferSize)
            return 0;
        std::memcpy(out, name.c_str(), name.size() + 1);
        return 1;
    }
    case op::RegisterCommandName:
        return host.RegisterCommandName(EntityRecord::Text(Get32(b, blk::RegisterCommandName::Name), MaxName))
                   ? 1
                   : 0;
    case op::SelectEntities:
        return OpSelectEntities(b);
    case op::SaveDrawingAs:
        return OpSaveDrawingAs(b);
    case op::RunInteractive:
        return OpRunInteractive(b);
    case op::ChooseColour:
        return OpChooseColour(b);
    case op::RebuildDisplay:
        host.RebuildDisplay();
        return 0;
    case op::GetColourRgb: {
        uint16_t index = Get16(b, blk::GetColourRgb::Index);
        uint8_t* out = AddressOf(Get32(b, blk::GetColourRgb::Rgb));
        // The range is tested on the 16-bit value, before the cast. Narrowed first, 256 would turn
        // into 0 and answer with the wrong colour.
        if (!out || index > 255)
            return 0;
        Put32(out, 0, host.GetPalette().Rgb(static_cast<uint8_t>(index)));
        return 1;
    }
    case op::RegisterAppId: {
        std::string name = EntityRecord::Text(Get32(b, blk::RegisterAppId::Name), MaxName);
        // An empty name answers 0 without reaching the Host.
        return name.empty() ? 0 : host.RegisterApplication(name);
    }
    case op::SetEntityAppData:
        return OpSetEntityAppData(b);
    case op::GetEntityAppData:
        return OpGetEntityAppData(b);
    case op::CreateHighlightSet:
    case op::DeleteHighlightSet:
    case op::AddToHighlightSet:
    case op::RemoveFromHighlightSet:
    case op::ShowHighlightSet:
    case op::HideSet:
        return OpHighlight(code, b);
    case op::DrawEntityTransformed:
        return OpDrawEntityTransformed(b);
    case op::SetDynamicEntities:
    case op::RunDynamicLoop:
        return OpDynamic(code, b);
    case op::GetCurrentView:
    case op::CreateViewLayout:
    case op::CreateWorkView:
    case op::SelectViewLayout:
    case op::FindWorkView:
    case op::EndWorkViewCapture:
        return OpViews(code, b);
    case op::PickPoint:
    case op::EntityPointToWorld:
    case op::BodyPointToWorld:
    case op::GetBodyExtent:
        return OpGeometry(code, b);
    case op::GetEntityName: {
        namespace k = blk::GetEntityName;
        const uint32_t handle = Get32(b, k::Handle), size = Get32(b, k::BufferSize);
        char* out = AddressOf<char>(Get32(b, k::Buffer));
        // Both must be 0 for the question whether names are offered. Handle 0 with a buffer goes
        // on to the ordinary lookup.
        if (handle == 0 && !out)
            return k::Offered;
        const Entity* e = host.GetDrawing().Find(handle);
        // A size of 0 has to be refused here: size - 1 below is unsigned and would wrap to
        // 4,294,967,295.
        if (!e || !out || size == 0)
            return 0;
        const std::string name = ShownName(*e);
        // One byte is kept for the zero. A 10-character name in a buffer of 8 gives 7 characters
        // and the zero, and the answer is 8.
        const size_t n = std::min<size_t>(name.size(), size - 1);
        std::memcpy(out, name.data(), n);
        out[n] = '\0';
        return static_cast<uint32_t>(n + 1);
    }
    case op::GetBodyTriangles:
        return OpBodyTriangles(b);
    default:
        // Kept in order of arrival and without a check for duplicates, so a code sent twice
        // appears twice.
        m_unknownCodes.push_back(code);
        return 0;
    }
}

// ---- entities ------------------------------------------------------------------------------------

uint32_t BlockDecoder::OpAddEntity(uint8_t* b)
{
    namespace f = blk::AddEntity;
    // The block is byte-packed, so the addresses after this u16 start at offsets 2, 6 and 14. They
    // must be read through the Get functions, not through a struct with natural alignment.
    const uint16_t t = Get16(b, f::Type);
    const uint8_t* attributes = AddressOf(Get32(b, f::Attributes));
    const uint8_t* data = AddressOf(Get32(b, f::Data));
    const uint8_t* matrix = AddressOf(Get32(b, f::Matrix));
    // Attributes and matrix may be 0, the data may not. The type is checked before the data is
    // interpreted, as its layout depends on it.
    if (!data || !IsKnownType(t))
        return 0;
    Entity e;
    if (t == type::Body) {
        // A body's data names a body of this drawing: the new body is a copy of its mesh.
        const Entity* source = m_host.GetDrawing().FindSerial(EntityRecord::BodySerial(data));
        // The serial comes from the module, so the entity it finds must also prove to be a body
        // before its mesh is taken.
        if (!source || source->type != type::Body)
            return 0;
        e.mesh = source->mesh;
        // Holds only when the block brings no matrix; one given there replaces it further down.
        e.placement = source->placement;
    } else if (t == type::EmbeddedFile) {
        // Embeds the local file of that name, from the current directory.
        std::string name(reinterpret_cast<const char*>(data + (rec::EmbeddedName - rec::Data)),
                         strnlen(reinterpret_cast<const char*>(data + (rec::EmbeddedName - rec::Data)),
                                 rec::EmbeddedNameSize));
        // The data address points at record offset 32, so the name at record offset 48 begins 16
        // bytes in. It is read up to its zero or 128 bytes, whichever comes first.
        if (name.empty())
            return 0;
        std::vector<uint8_t> bytes;
        // Nothing has reached the drawing yet, so a failed read leaves it unchanged.
        if (ReadFileBytes(name, bytes) != FileRead::Read)
            return 0;
        e.content = std::move(bytes);
        e.fileName = name;
    } else if (!EntityRecord::Decode(t, data, e, nullptr)) {
        return 0;
    }
    e.type = t;
    // Defaults go in first and the module's 8 bytes over them, so any attribute bytes beyond those
    // 8 keep what was there before.
    auto def = Host::DefaultAttributes(t);
    std::copy(def.begin(), def.end(), e.attributes.begin());
    if (attributes)
        std::memcpy(e.attributes.data(), attributes, attr::Written);
    if (matrix)
        e.placement = ReadPlacement(matrix, m_host.GetPlacementConvention());
    return m_host.AddEntity(std::move(e));
}

uint32_t BlockDecoder::OpReplaceEntity(uint8_t* b)
{
    const uint8_t* record = AddressOf(Get32(b, blk::ReplaceEntity::Record));
    if (!record)
        return 0;
    // The handle is taken from the record, not from the block. The entity must be found before the
    // matrix address can be read, because its stored type decides where that address lies.
    uint32_t handle = Get32(record, rec::Handle);
    const Entity* e = m_host.GetDrawing().Find(handle);
    if (!e)
        return 0;
    // A body's transform travels in the block, every other type's in the record. Only the column
    // translation counts; a translation in row 3 (the dynamic drawing's convention) and everything
    // else of the matrix are ignored.
    const uint8_t* matrix = AddressOf(e->type == type::Body ? Get32(b, blk::ReplaceEntity::Matrix)
                                                            : Get32(record, rec::MatrixAddress));
    // Stays empty when no matrix is given, which the Host can tell apart from a translation of
    // zero. The three values come from record offsets 24, 56 and 88, with no transposing for the
    // placement convention.
    std::optional<Vec3> translation;
    if (matrix)
        translation = Vec3{GetF64(matrix, mat::Element(0, 3)), GetF64(matrix, mat::Element(1, 3)),
                           GetF64(matrix, mat::Element(2, 3))};
    return m_host.ReplaceEntity(handle, translation);
}

uint32_t BlockDecoder::OpDeleteEntity(uint8_t* b)
{
    return m_host.DeleteEntity(Get32(b, blk::DeleteEntity::Handle)) ? 1 : 0;
}

uint32_t BlockDecoder::OpReadEntity(uint8_t* b)
{
    namespace f = blk::ReadEntity;
    const Entity* e = m_host.GetDrawing().Find(Get32(b, f::Handle));
    uint8_t* record = AddressOf(Get32(b, f::Record));
    uint8_t* buffer = AddressOf(Get32(b, f::Buffer));
    uint8_t* matrix = AddressOf(Get32(b, f::Matrix));
    if (!e || !record)
        return 0;
    // The buffer's size counts only when there is a buffer; without one, Fill is told 0 whatever
    // the block says.
    EntityRecord::Fill(*e, record, buffer, buffer ? Get16(b, f::BufferSize) : 0);
    if (matrix)
        WritePlacement(matrix, e->placement, m_host.GetPlacementConvention());
    return 1;
}

uint32_t BlockDecoder::OpEnumerateEntities(uint8_t* b)
{
    namespace f = blk::EnumerateEntities;
    TypeMask mask = MaskAt(b, f::MaskLow, f::MaskHigh);
    uint32_t callback = Get32(b, f::Callback);
    uint8_t* buffer = AddressOf(Get32(b, f::Buffer));
    if (!callback || !buffer)
        return 0;
    // One buffer serves the whole enumeration and is overwritten for each entity, so the module
    // must copy what it wants to keep before its callback returns. The lambda answers true to go
    // on. Only the low 16 bits are compared: 0x00010002 stops the loop as 2 does.
    m_host.EnumerateEntities(mask, [&](const Entity& e) {
        EntityRecord::Fill(e, buffer, nullptr, 0);
        return (m_gate.RunCallback(callback, AddressField(buffer)) & 0xFFFF) != CallbackStop;
    });
    return 0;
}

uint32_t BlockDecoder::OpSelectEntities(uint8_t* b)
{
    uint32_t callback = Get32(b, blk::SelectEntities::Callback);
    uint8_t* buffer = AddressOf(Get32(b, blk::SelectEntities::Buffer));
    // Taken before the checks below, so a call that fails for want of a callback or buffer has
    // still taken the filter.
    TypeMask mask = m_host.TakeSelectionFilter();
    if (!callback || !buffer)
        return 0;
    uint32_t n = 0;
    // Works on handles and looks each one up again, since an Entity pointer held across a callback
    // could dangle. The callback's answer is not looked at, so it cannot end this loop, and n
    // counts only the entities actually handed over.
    for (uint32_t h : m_host.SelectEntities(mask)) {
        const Entity* e = m_host.GetDrawing().Find(h);
        if (!e) // a callback before may have removed it
            continue;
        EntityRecord::Fill(*e, buffer, nullptr, 0);
        m_gate.RunCallback(callback, AddressField(buffer));
        ++n;
    }
    return n;
}

uint32_t BlockDecoder::OpPickEntity(uint8_t* b)
{
    namespace f = blk::PickEntity;
    TypeMask mask = MaskAt(b, f::MaskLow, f::MaskHigh);
    uint8_t* scratch = AddressOf(Get32(b, f::Scratch));
    uint8_t* record = AddressOf(Get32(b, f::Record));
    if (!record)
        return 0;
    const Entity* e = m_host.PickEntity(mask);
    if (!e)
        return 0;
    EntityRecord::Fill(*e, record, nullptr, 0);
    if (scratch) {
        // This host's scratch: the picked entity's world reference and its handle.
        std::memset(scratch, 0, f::ScratchSize);
        WritePoint(scratch, e->WorldReference());
        Put32(scratch, 24, e->handle);
    }
    return 1;
}

uint32_t BlockDecoder::OpSetEntityAppData(uint8_t* b)
{
    const uint8_t* r = AddressOf(Get32(b, blk::SetEntityAppData::Record));
    if (!r)
        return 0;
    uint32_t length = Get32(r, appdata::Length);
    // At least 4 because the data begins with its u32 tag, at most 4096. The length excludes the
    // 8-byte header, and it must be checked before the vector below copies that many bytes from
    // the module's memory.
    if (length < 4 || length > appdata::MaxLength)
        return 0;
    return m_host.SetAppData(Get32(b, blk::SetEntityAppData::Handle), Get16(r, appdata::AppId),
                             std::vector<uint8_t>(r + appdata::Data, r + appdata::Data + length))
               ? 1
               : 0;
}

uint32_t BlockDecoder::OpGetEntityAppData(uint8_t* b)
{
    namespace f = blk::GetEntityAppData;
    uint8_t* r = AddressOf(Get32(b, f::Record));
    if (!r)
        return 0;
    // The record is input and output: the module puts the wanted tag where the data begins, and
    // the copy below overwrites it. The tag must therefore be read first.
    const AppRecord* a = m_host.FindAppData(Get32(b, f::Handle), Get16(b, f::AppId), Get32(r, appdata::Data));
    if (!a)
        return 0;
    // Size counts room behind the header. With 100 bytes stored and room for 40, 40 are copied and
    // the answer is still 1; the header itself is not written.
    size_t n = std::min<size_t>(a->data.size(), Get32(b, f::Size));
    std::memcpy(r + appdata::Data, a->data.data(), n);
    return 1;
}

// ---- files, interaction, colours -----------------------------------------------------------------

uint32_t BlockDecoder::OpSaveDrawingAs(uint8_t* b)
{
    std::string name = EntityRecord::Text(Get32(b, blk::SaveDrawingAs::Name), MaxName);
    // This operation answers with a SaveResult number, not 1 or 0, so a missing name is reported
    // as a file that cannot be opened.
    if (name.empty())
        return static_cast<uint32_t>(SaveResult::CannotOpen);
    return static_cast<uint32_t>(m_host.WriteDrawing(name));
}

uint32_t BlockDecoder::OpRunInteractive(uint8_t* b)
{
    uint32_t callback = Get32(b, blk::RunInteractive::Callback);
    uint32_t argument = Get32(b, blk::RunInteractive::Argument);
    if (!callback)
        return 0;
    // The lambda refers to this call's locals, so it is valid only until RunInteractive returns.
    // The callback's answer is dropped.
    m_host.RunInteractive([&] { m_gate.RunCallback(callback, argument); });
    return 0;
}

uint32_t BlockDecoder::OpChooseColour(uint8_t* b)
{
    uint8_t* index = AddressOf(Get32(b, blk::ChooseColour::Index));
    uint8_t* rgb = AddressOf(Get32(b, blk::ChooseColour::Rgb));
    if (!index || !m_host.GetInteraction())
        return 0;
    // Only the low 16 bits count. An index of 300 is offered to the Host as 255, but current stays
    // 300, so if nothing is chosen the palette lookup below is skipped.
    uint32_t current = Get32(index, 0) & 0xFFFF;
    std::optional<uint8_t> chosen =
        m_host.ChooseColour(static_cast<uint8_t>(std::min<uint32_t>(current, 255)));
    if (chosen) {
        Put32(index, 0, *chosen);
        current = *chosen;
    }
    // Runs without a choice too: the module then gets the RGB of the index it passed in, while the
    // answer 0 says nothing was chosen.
    if (rgb && current < 256)
        Put32(rgb, 0, m_host.GetPalette().Rgb(static_cast<uint8_t>(current)));
    return chosen ? 1 : 0;
}

// ---- highlight and hide sets ---------------------------------------------------------------------

uint32_t BlockDecoder::OpHighlight(uint32_t code, uint8_t* b)
{
    // The set's address lies at offset 0 in the show and hide blocks as well, so one read serves
    // all six codes.
    uint8_t* setAddress = AddressOf(Get32(b, blk::HighlightSet::Set));
    if (!setAddress)
        return 0;
    // Creation comes first because it writes the handle through this address; the other operations
    // read it from there.
    if (code == op::CreateHighlightSet) {
        Put32(setAddress, 0, m_host.CreateHighlightSet());
        return 1;
    }
    const uint32_t set = Get32(setAddress, 0);
    bool done = false;
    switch (code) {
    case op::DeleteHighlightSet:
        done = m_host.DeleteHighlightSet(set);
        break;
    case op::AddToHighlightSet:
        done = m_host.AddToHighlightSet(set, Get32(b, blk::HighlightSet::Entity));
        break;
    case op::RemoveFromHighlightSet:
        done = m_host.RemoveFromHighlightSet(set, Get32(b, blk::HighlightSet::Entity));
        break;
    case op::ShowHighlightSet: {
        const bool on = Get16(b, blk::ShowHighlightSet::On) != 0;
        // The colour index sits in the high byte of its field: 0x0500 gives index 5.
        done = m_host.ShowHighlightSet(set, on,
                                       static_cast<uint8_t>(Get16(b, blk::ShowHighlightSet::Colour) >> 8));
        break;
    }
    case op::HideSet:
        done = m_host.HideSet(set, Get16(b, blk::HideSet::Hide) != 0);
        break;
    default:
        break;
    }
    return done ? 1 : 0;
}

// ---- dynamic drawing -----------------------------------------------------------------------------

uint32_t BlockDecoder::OpDrawEntityTransformed(uint8_t* b)
{
    // The matrix is passed on as raw bytes. Unlike the placements elsewhere, it does not go
    // through ReadPlacement, so no convention is applied here.
    const uint8_t* rows = AddressOf(Get32(b, blk::DrawEntityTransformed::Matrix));
    if (!rows)
        return 0;
    return m_host.DrawEntityTransformed(Get32(b, blk::DrawEntityTransformed::Handle), rows) ? 1 : 0;
}

uint32_t BlockDecoder::OpDynamic(uint32_t code, uint8_t* b)
{
    if (code == op::SetDynamicEntities) {
        const uint8_t* handles = AddressOf(Get32(b, blk::SetDynamicEntities::Handles));
        uint32_t count = Get32(b, blk::SetDynamicEntities::Count);
        // A null list or a count of 0 is a valid way to clear the set and answers 1. A list over
        // the limit also clears it, but answers 0.
        if (!handles || count == 0 || count > MaxDynamicEntities) {
            m_host.SetDynamicEntities({});
            return count > MaxDynamicEntities && handles ? 0 : 1;
        }
        // The handles are copied out, so the module may free or reuse its array once the call
        // returns.
        std::vector<uint32_t> list(count);
        for (uint32_t i = 0; i < count; ++i)
            list[i] = Get32(handles, i * 4u);
        m_host.SetDynamicEntities(std::move(list));
        return 1;
    }
    // RunDynamicLoop: the module's step, with the step number written where it asked.
    uint32_t callback = Get32(b, blk::RunDynamicLoop::Callback);
    uint32_t argument = Get32(b, blk::RunDynamicLoop::Argument);
    uint8_t* status = AddressOf(Get32(b, blk::RunDynamicLoop::Status));
    if (!callback)
        return 0;
    // True ends this loop, the opposite sense of the lambda in OpEnumerateEntities. The step
    // number is written after the callback, so during a step the module still sees the number of
    // the step before.
    m_host.RunDynamicLoop([&](int step) {
        uint32_t r = m_gate.RunCallback(callback, argument);
        if (status)
            Put32(status, 0, static_cast<uint32_t>(step));
        return (r & 0xFFFF) == CallbackStop;
    });
    return 0;
}

// ---- views ---------------------------------------------------------------------------------------

uint32_t BlockDecoder::OpViews(uint32_t code, uint8_t* b)
{
    switch (code) {
    case op::GetCurrentView: {
        uint8_t* out = AddressOf(Get32(b, blk::GetCurrentView::Record));
        if (!out)
            return 0;
        auto r = m_host.GetDrawing().GetCamera().Record();
        std::memcpy(out, r.data(), r.size());
        return 1;
    }
    case op::CreateViewLayout:
        return m_host.CreateViewLayout(EntityRecord::Text(Get32(b, blk::CreateViewLayout::Name), MaxName))
                   ? 1
                   : 0;
    case op::SelectViewLayout:
        return m_host.SelectViewLayout(EntityRecord::Text(Get32(b, blk::SelectViewLayout::Name), MaxName))
                   ? 1
                   : 0;
    case op::FindWorkView:
        return m_host.FindWorkView(EntityRecord::Text(Get32(b, blk::FindWorkView::Name), MaxName)) ? 1 : 0;
    case op::CreateWorkView: {
        std::string name = EntityRecord::Text(Get32(b, blk::CreateWorkView::Name), MaxName);
        const uint8_t* viewRecord = AddressOf(Get32(b, blk::CreateWorkView::ViewRecord));
        const uint8_t* rect = AddressOf(Get32(b, blk::CreateWorkView::Rectangle));
        // Empty means the module named no view, which differs from a record full of zeros. The
        // bytes are copied and passed on without being interpreted here.
        std::optional<std::array<uint8_t, view::Size>> record;
        if (viewRecord) {
            record.emplace();
            std::memcpy(record->data(), viewRecord, view::Size);
        }
        // Without a rectangle the Host gets four zeros.
        std::array<double, 4> rectangle{};
        for (int i = 0; rect && i < 4; ++i)
            rectangle[i] = GetF64(rect, i * 8u);
        return m_host.CreateWorkView(name, record, rectangle) ? 1 : 0;
    }
    // Reads no field, yet still needs a non-null block, because Dispatch turns null away before it
    // gets here.
    case op::EndWorkViewCapture:
        m_host.EndWorkViewCapture();
        return 1;
    default:
        return 0;
    }
}

// ---- points and bodies ---------------------------------------------------------------------------

uint32_t BlockDecoder::OpGeometry(uint32_t code, uint8_t* b)
{
    switch (code) {
    case op::PickPoint: {
        uint8_t* out = AddressOf(Get32(b, blk::PickPoint::Point));
        if (!out)
            return 0;
        // The output address is checked beforehand, so the user is not asked for a point that
        // could not be delivered.
        std::optional<Vec3> p = m_host.PickPoint(Get16(b, blk::PickPoint::Mode));
        if (!p)
            return 0;
        WritePoint(out, *p);
        return 1;
    }
    case op::EntityPointToWorld: {
        const uint8_t* p = AddressOf(Get32(b, blk::EntityPointToWorld::Point));
        const uint8_t* m = AddressOf(Get32(b, blk::EntityPointToWorld::Matrix));
        uint8_t* out = AddressOf(Get32(b, blk::EntityPointToWorld::Out));
        if (!p || !out)
            return 0;
        Mat4 placement = m ? ReadPlacement(m, m_host.GetPlacementConvention()) : Mat4{};
        // The input is a flat point of two doubles, 16 bytes, but the result is a 3D point and
        // needs 24.
        WritePoint(out, placement.Apply(Vec2{GetF64(p, 0), GetF64(p, 8)}));
        return 1;
    }
    case op::BodyPointToWorld: {
        const uint8_t* p = AddressOf(Get32(b, blk::BodyPointToWorld::Point));
        const uint8_t* m1 = AddressOf(Get32(b, blk::BodyPointToWorld::BodyMatrix));
        const uint8_t* m2 = AddressOf(Get32(b, blk::BodyPointToWorld::SecondMatrix));
        uint8_t* out = AddressOf(Get32(b, blk::BodyPointToWorld::Out));
        if (!p || !out)
            return 0;
        Mat4 body = m1 ? ReadPlacement(m1, m_host.GetPlacementConvention()) : Mat4{};
        Mat4 second = m2 ? ReadPlacement(m2, m_host.GetPlacementConvention()) : Mat4{};
        // The order matters: with translations in the last column, the right-hand matrix acts
        // first, so the point goes through second and then through body.
        WritePoint(out, (body * second).Apply(ReadPoint(p)));
        return 1;
    }
    case op::GetBodyExtent: {
        const uint8_t* data = AddressOf(Get32(b, blk::GetBodyExtent::Data));
        uint8_t* m = AddressOf(Get32(b, blk::GetBodyExtent::Matrix));
        uint8_t* corners = AddressOf(Get32(b, blk::GetBodyExtent::Corners));
        if (!data)
            return 0;
        const Entity* e = m_host.GetDrawing().FindSerial(EntityRecord::BodySerial(data));
        if (!e || e->type != type::Body || !e->mesh)
            return 0;
        Vec3 lo, hi;
        // The extent is that of the mesh, without the entity's placement. The placement goes out
        // separately, so the module can combine the two itself.
        e->mesh->Extent(lo, hi);
        if (m)
            WritePlacement(m, e->placement, m_host.GetPlacementConvention());
        // Matrix and corners are each optional, and with neither the call just tells whether the
        // data names a body with a mesh. The corners take 48 bytes, the low one first and the high
        // one 24 bytes on.
        if (corners) {
            WritePoint(corners, lo);
            WritePoint(corners + 24, hi);
        }
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace ostrana
