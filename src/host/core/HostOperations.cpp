// The operation gate: decodes each block from the offsets in Blocks.h and serves the operation.
#include "host/core/Blocks.h"
#include "host/core/EntityRecord.h"
#include "host/core/Host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ostrana {

namespace {

// Compares the byte offset mat::Element gives for every element with the row-major one; element
// (1, 2), for example, must lie at (1 * 4 + 2) * 8 = 48. It is constexpr so that the static_assert
// below can stop the build when the layouts differ.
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
    // memcpy asks no alignment of m, so a record may start at any address. The single copy is
    // right only while the static_assert above holds.
    std::memcpy(&r.m, m, sizeof r.m);
}

Mat4 ReadMatrix(const uint8_t* m)
{
    Mat4 r;
    ReadMatrixInto(m, r);
    return r;
}

// Goes through mat::Element for each value, then clears the 32-bit trailer, which ReadMatrix does
// not look at.
void WriteMatrix(uint8_t* m, const Mat4& v)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            PutF64(m, mat::Element(i, j), v.m[i][j]);
    Put32(m, mat::Trailer, 0);
}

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

} // namespace

// Under the Row convention a record holds the transpose of the placement, so it is turned here and
// the rest of the host can count on the translation being in column 3. WritePlacement does the
// reverse; a matrix read or written without this pair ignores the convention.
Mat4 Host::ReadPlacement(const uint8_t* record) const
{
    Mat4 m = ReadMatrix(record);
    return m_placementConvention == PlacementConvention::Row ? m.Transposed() : m;
}

void Host::WritePlacement(uint8_t* record, const Mat4& placement) const
{
    WriteMatrix(record,
                m_placementConvention == PlacementConvention::Row ? placement.Transposed() : placement);
}

namespace {

// Attributes a new entity of the type gets: style, pen, colour, width, layer, group.
std::array<uint8_t, attr::Written> DefaultAttributes(uint16_t t)
{
    uint8_t colour = 7;
    if (t == type::Text || t == type::Dimension || t == type::Leader || t == type::Symbol)
        colour = 2;
    else if (t == type::ConstructionLine || t == type::CentreLine || t == type::Hatch)
        colour = 8;
    else if (t == type::EmbeddedFile)
        colour = 0;
    // The order is that of the attribute bytes in an entity, with the pen at 1 and the colour
    // third. OpAddEntity and GetDefaultAttributes copy the array as it is, so moving a value here
    // changes both.
    return {0, 1, colour, 0, 0, 0, 0, 0};
}

TypeMask MaskAt(const uint8_t* b, size_t low, size_t high)
{
    return TypeMask{Get32(b, low), Get32(b, high)};
}

// The limit given to every EntityRecord::Text call in the operations below.
constexpr size_t MaxName = 1024;
// 1 << 22 is 4,194,304 handles, a list of 16 MiB at four bytes each.
constexpr uint32_t MaxDynamicEntities = 1u << 22;

} // namespace

// Serves one operation and returns its 32-bit result. What 0 means depends on the operation:
// several return it after success too, such as SetSelectionFilter and GetDefaultAttributes, so it
// cannot be read as failure in general.
uint32_t Host::Dispatch(uint32_t code, uint8_t* b)
{
    // Operations that read no block.
    switch (code) {
    case op::RefreshDisplay:
        Refresh(m_counters.refreshes);
        return 0;
    case op::GetMaxEntityDataSize:
        return m_maxEntityDataSize;
    default:
        break;
    }
    // The two operations above work without a block; the rest would read through b. An unknown
    // code that comes with a null block also ends here and is not recorded in m_unknownCodes.
    if (!b)
        return 0;
    Drawing& d = *m_drawing;
    switch (code) {
    case op::RunHostCommand:
        RunHostCommand(EntityRecord::Text(Get32(b, blk::RunHostCommand::Name), MaxName));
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
        // The filter waits here until the next OpSelectEntities, which uses it and resets it.
        m_selectionFilter = MaskAt(b, blk::SetSelectionFilter::MaskLow, blk::SetSelectionFilter::MaskHigh);
        return 0;
    case op::DeleteEntity:
        return OpDeleteEntity(b);
    case op::ReadEntity:
        return OpReadEntity(b);
    case op::GetDefaultAttributes: {
        uint8_t* a = AddressOf(Get32(b, blk::GetDefaultAttributes::Attributes));
        if (a) {
            auto def = DefaultAttributes(Get16(b, blk::GetDefaultAttributes::Type));
            std::memcpy(a, def.data(), def.size());
        }
        return 0;
    }
    case op::GetDrawingFileName: {
        char* out = AddressOf<char>(Get32(b, blk::GetDrawingFileName::Buffer));
        // A name that does not fit is not given cut short: the module would make names from it.
        const std::string& name = d.FileName();
        // The comparison is >= because the terminating zero needs a byte as well: the longest name
        // that fits has BufferSize - 1 characters.
        if (!out || name.empty() || name.size() >= blk::GetDrawingFileName::BufferSize)
            return 0;
        std::memcpy(out, name.c_str(), name.size() + 1);
        return 1;
    }
    case op::RegisterCommandName: {
        std::string name = EntityRecord::Text(Get32(b, blk::RegisterCommandName::Name), MaxName);
        if (name.empty())
            return 0;
        m_commandNames.push_back(name);
        return 1;
    }
    case op::SelectEntities:
        return OpSelectEntities(b);
    case op::SaveDrawingAs:
        return OpSaveDrawingAs(b);
    case op::RunInteractive:
        return OpRunInteractive(b);
    case op::ChooseColour:
        return OpChooseColour(b);
    case op::RebuildDisplay:
        Refresh(m_counters.rebuilds);
        return 0;
    case op::GetColourRgb: {
        uint16_t index = Get16(b, blk::GetColourRgb::Index);
        uint8_t* out = AddressOf(Get32(b, blk::GetColourRgb::Rgb));
        // The index is read as 16 bits and must be checked before it is narrowed, or 256 would
        // give the colour of index 0.
        if (!out || index > 255)
            return 0;
        Put32(out, 0, m_palette.Rgb(static_cast<uint8_t>(index)));
        return 1;
    }
    case op::RegisterAppId: {
        std::string name = EntityRecord::Text(Get32(b, blk::RegisterAppId::Name), MaxName);
        return name.empty() ? 0 : RegisterApplication(name);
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
    default:
        // One entry for each call, so a code used twice is listed twice.
        m_unknownCodes.push_back(code);
        return 0;
    }
}

// ---- entities ------------------------------------------------------------------------------------

uint32_t Host::OpAddEntity(uint8_t* b)
{
    namespace f = blk::AddEntity;
    const uint16_t t = Get16(b, f::Type);
    const uint8_t* attributes = AddressOf(Get32(b, f::Attributes));
    const uint8_t* data = AddressOf(Get32(b, f::Data));
    const uint8_t* matrix = AddressOf(Get32(b, f::Matrix));
    // Data is required; attributes and matrix may be null, and then the defaults and the placement
    // set while decoding or copying stand.
    if (!data || !IsKnownType(t))
        return 0;
    Drawing& d = *m_drawing;
    Entity e;
    if (t == type::Body) {
        // A body's data names a body of this drawing: the new body is a copy of its mesh.
        const Entity* source = d.FindSerial(EntityRecord::BodySerial(data));
        if (!source || source->type != type::Body)
            return 0;
        e.mesh = source->mesh;
        e.placement = source->placement;
    } else if (t == type::EmbeddedFile) {
        // Embeds the local file of that name, from the current directory.
        std::string name(reinterpret_cast<const char*>(data + (rec::EmbeddedName - rec::Data)),
                         strnlen(reinterpret_cast<const char*>(data + (rec::EmbeddedName - rec::Data)),
                                 rec::EmbeddedNameSize));
        if (name.empty())
            return 0;
        std::ifstream in(name, std::ios::binary);
        if (!in)
            return 0;
        e.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Reaching the end of the file does not set badbit, so this refuses read errors only; an
        // empty file is accepted.
        if (in.bad())
            return 0;
        e.fileName = name;
    } else if (!EntityRecord::Decode(t, data, e, nullptr)) {
        return 0;
    }
    e.type = t;
    auto def = DefaultAttributes(t);
    // Defaults go in first, then a caller's block replaces all attr::Written bytes at once; there
    // is no merging of single attributes.
    std::copy(def.begin(), def.end(), e.attributes.begin());
    if (attributes)
        std::memcpy(e.attributes.data(), attributes, attr::Written);
    if (matrix) {
        // A given matrix replaces the placement, including one copied from a source body. A matrix
        // with an infinite or NaN element refuses the whole operation before anything is inserted.
        Mat4 m = ReadPlacement(matrix);
        if (!m.IsFinite())
            return 0;
        e.placement = m;
    }
    // The entity is moved into the drawing, so e must not be used after this; what follows works
    // on the stored one.
    uint32_t handle = d.Insert(std::move(e));
    Entity* stored = d.Find(handle);
    if (t == type::EmbeddedFile && stored->workingName.empty()) {
        d.Remove(handle); // no working file could be made: the module could not use it
        return 0;
    }
    // Recorded only once the entity is sure to stay, so an embedded file that was removed again
    // leaves no creation in the journal.
    m_journal.Created(stored->serial);
    return handle;
}

// Moves an entity by the matrix's translation and gives it a new handle. Of the record only the
// handle and the matrix address are read here; changes to its other fields have no effect.
uint32_t Host::OpReplaceEntity(uint8_t* b)
{
    const uint8_t* record = AddressOf(Get32(b, blk::ReplaceEntity::Record));
    if (!record)
        return 0;
    Drawing& d = *m_drawing;
    uint32_t handle = Get32(record, rec::Handle);
    Entity* e = d.Find(handle);
    if (!e)
        return 0;
    // A body's transform travels in the block, every other type's in the record.
    const uint8_t* matrix = AddressOf(e->type == type::Body ? Get32(b, blk::ReplaceEntity::Matrix)
                                                            : Get32(record, rec::MatrixAddress));
    // The journal is told before the entity changes, an order the delete and application data
    // operations keep too.
    m_journal.Touch(d, e->serial);
    if (matrix) {
        // Only the column translation counts; a translation in row 3 (the dynamic drawing's
        // convention) and everything else of the matrix are ignored.
        Vec3 t{GetF64(matrix, mat::Element(0, 3)), GetF64(matrix, mat::Element(1, 3)),
               GetF64(matrix, mat::Element(2, 3))};
        // Multiplying from the left adds t to the translation already there and leaves the
        // rotation alone: a placement at (10, 0, 0) with t = (5, 0, 0) ends at (15, 0, 0), however
        // the entity is turned.
        Mat4 moved = Mat4::Translation(t) * e->placement;
        if (moved.IsFinite()) // a drawing file cannot hold anything else
            e->placement = moved;
    }
    // Renumbering happens even when there was no matrix or the move was refused, so the caller has
    // to go on with the returned handle in each case.
    return d.Renumber(handle);
}

uint32_t Host::OpDeleteEntity(uint8_t* b)
{
    Drawing& d = *m_drawing;
    Entity* e = d.Find(Get32(b, blk::DeleteEntity::Handle));
    if (!e)
        return 0;
    m_journal.Touch(d, e->serial);
    d.Remove(e->handle);
    return 1;
}

uint32_t Host::OpReadEntity(uint8_t* b)
{
    namespace f = blk::ReadEntity;
    const Entity* e = m_drawing->Find(Get32(b, f::Handle));
    uint8_t* record = AddressOf(Get32(b, f::Record));
    uint8_t* buffer = AddressOf(Get32(b, f::Buffer));
    uint8_t* matrix = AddressOf(Get32(b, f::Matrix));
    if (!e || !record)
        return 0;
    // Without a buffer the size passed is 0, whatever the block's BufferSize says.
    EntityRecord::Fill(*e, record, buffer, buffer ? Get16(b, f::BufferSize) : 0);
    if (matrix)
        WritePlacement(matrix, e->placement);
    return 1;
}

// Calls back once for each admitted entity with the same buffer refilled, so a callback must copy
// what it wants to keep. The result is 0 whether the walk ran to its end, was stopped or could not
// start.
uint32_t Host::OpEnumerateEntities(uint8_t* b)
{
    namespace f = blk::EnumerateEntities;
    TypeMask mask = MaskAt(b, f::MaskLow, f::MaskHigh);
    uint32_t callback = Get32(b, f::Callback);
    uint8_t* buffer = AddressOf(Get32(b, f::Buffer));
    if (!callback || !buffer)
        return 0;
    // The callback may change the drawing: walk the entities that existed when it began.
    std::vector<uint64_t> serials;
    for (auto& [serial, e] : m_drawing->Entities())
        if (mask.Admits(e.type))
            serials.push_back(serial);
    for (uint64_t serial : serials) {
        const Entity* e = m_drawing->FindSerial(serial);
        // An earlier callback deleted this entity.
        if (!e)
            continue;
        EntityRecord::Fill(*e, buffer, nullptr, 0);
        // Only the low 16 bits of the callback's result count, so whatever stands in the upper
        // half does not hide a stop.
        if ((RunCallback(callback, AddressField(buffer)) & 0xFFFF) == CallbackStop)
            break;
    }
    return 0;
}

uint32_t Host::OpSelectEntities(uint8_t* b)
{
    uint32_t callback = Get32(b, blk::SelectEntities::Callback);
    uint8_t* buffer = AddressOf(Get32(b, blk::SelectEntities::Buffer));
    TypeMask mask = m_selectionFilter;
    // Reset before the checks below, so a call that fails on a missing callback or buffer uses the
    // filter up as well.
    m_selectionFilter = TypeMask{}; // the filter restricts one selection
    if (!callback || !buffer || !m_interaction)
        return 0;
    std::vector<uint32_t> chosen = m_interaction->SelectEntities(*m_drawing, mask);
    uint32_t n = 0;
    for (uint32_t h : chosen) {
        const Entity* e = m_drawing->Find(h);
        // Looked up and tested again for each handle, because an earlier callback may have removed
        // the entity and the interaction may return types outside the mask.
        if (!e || !mask.Admits(e->type))
            continue;
        EntityRecord::Fill(*e, buffer, nullptr, 0);
        // Unlike OpEnumerateEntities, the callback's result is ignored, so a selection cannot be
        // stopped early. n counts the entities handed over, not those chosen.
        RunCallback(callback, AddressField(buffer));
        ++n;
    }
    return n;
}

uint32_t Host::OpPickEntity(uint8_t* b)
{
    namespace f = blk::PickEntity;
    TypeMask mask = MaskAt(b, f::MaskLow, f::MaskHigh);
    uint8_t* scratch = AddressOf(Get32(b, f::Scratch));
    uint8_t* record = AddressOf(Get32(b, f::Record));
    if (!record || !m_interaction)
        return 0;
    // A handle that is not in the drawing counts as nothing picked; record and scratch are then
    // left untouched.
    const Entity* e = m_drawing->Find(m_interaction->PickEntity(*m_drawing, mask));
    if (!e || !mask.Admits(e->type))
        return 0;
    EntityRecord::Fill(*e, record, nullptr, 0);
    if (scratch) {
        // This host's scratch: the picked entity's world reference and its handle.
        std::memset(scratch, 0, f::ScratchSize);
        WritePoint(scratch, e->WorldReference());
        // The reference point takes bytes 0 to 23 as three doubles, so the handle follows at 24.
        Put32(scratch, 24, e->handle);
    }
    return 1;
}

uint32_t Host::OpSetEntityAppData(uint8_t* b)
{
    Drawing& d = *m_drawing;
    Entity* e = d.Find(Get32(b, blk::SetEntityAppData::Handle));
    const uint8_t* r = AddressOf(Get32(b, blk::SetEntityAppData::Record));
    if (!e || !r)
        return 0;
    std::string application = ApplicationName(Get16(r, appdata::AppId));
    uint32_t length = Get32(r, appdata::Length);
    // The length counts from appdata::Data and includes the 32-bit key at its start, hence the
    // minimum of 4. With a length of 12, the key and 8 further bytes are stored, all 12 in the
    // vector.
    if (application.empty() || length < 4 || length > appdata::MaxLength)
        return 0;
    m_journal.Touch(d, e->serial);
    d.SetAppData(e->handle, application, Get32(r, appdata::Data),
                 std::vector<uint8_t>(r + appdata::Data, r + appdata::Data + length));
    return 1;
}

uint32_t Host::OpGetEntityAppData(uint8_t* b)
{
    namespace f = blk::GetEntityAppData;
    const Entity* e = m_drawing->Find(Get32(b, f::Handle));
    uint8_t* r = AddressOf(Get32(b, f::Record));
    if (!e || !r)
        return 0;
    // The application id comes from the block, but the key comes from the first word of the
    // record's data, so the caller must put it there before the call. The copy below then
    // overwrites that area.
    const AppRecord* a = e->FindAppData(ApplicationName(Get16(b, f::AppId)), Get32(r, appdata::Data));
    if (!a)
        return 0;
    // Copies the smaller of the stored and the offered size: 12 bytes stored and a Size of 8 give
    // the first 8. The call still returns 1, and the number copied is not reported.
    size_t n = std::min<size_t>(a->data.size(), Get32(b, f::Size));
    std::memcpy(r + appdata::Data, a->data.data(), n);
    return 1;
}

// ---- files, interaction, colours -----------------------------------------------------------------

uint32_t Host::OpSaveDrawingAs(uint8_t* b)
{
    std::string name = EntityRecord::Text(Get32(b, blk::SaveDrawingAs::Name), MaxName);
    // The result is a SaveResult value here, not the 1 or 0 of most operations.
    if (name.empty())
        return static_cast<uint32_t>(SaveResult::CannotOpen);
    return static_cast<uint32_t>(WriteDrawing(name));
}

uint32_t Host::OpRunInteractive(uint8_t* b)
{
    uint32_t callback = Get32(b, blk::RunInteractive::Callback);
    if (!callback)
        return 0;
    ++m_counters.interactions;
    m_journal.BeginInteraction();
    // The destructor closes the interaction on every way out, including an exception from the
    // callback, so BeginInteraction is not left without its partner.
    struct End {
        UndoJournal& journal;
        ~End() { journal.EndInteraction(); }
    } end{m_journal};
    RunCallback(callback, Get32(b, blk::RunInteractive::Argument));
    return 0;
}

uint32_t Host::OpChooseColour(uint8_t* b)
{
    uint8_t* index = AddressOf(Get32(b, blk::ChooseColour::Index));
    uint8_t* rgb = AddressOf(Get32(b, blk::ChooseColour::Rgb));
    if (!index || !m_interaction)
        return 0;
    uint32_t current = Get32(index, 0) & 0xFFFF;
    std::optional<uint8_t> chosen;
    RunModal([&] {
        // Clamped, not cut to a byte: a current index of 300 is offered as 255, where a plain cast
        // would give 44.
        chosen = m_interaction->ChooseColour(static_cast<uint8_t>(std::min<uint32_t>(current, 255)));
    });
    if (chosen) {
        Put32(index, 0, *chosen);
        current = *chosen;
    }
    // The colour is written after a cancelled choice too, for the index the caller passed in. An
    // index above 255 has no palette entry, so then rgb stays as it was.
    if (rgb && current < 256)
        Put32(rgb, 0, m_palette.Rgb(static_cast<uint8_t>(current)));
    return chosen ? 1 : 0;
}

// ---- highlight and hide sets ---------------------------------------------------------------------

uint32_t Host::OpHighlight(uint32_t code, uint8_t* b)
{
    // The block holds the address of a word, and that word holds the set's number:
    // CreateHighlightSet writes it, the other operations read it.
    uint8_t* setAddress = AddressOf(Get32(b, blk::HighlightSet::Set));
    if (!setAddress)
        return 0;
    if (code == op::CreateHighlightSet) {
        uint32_t h = m_nextSet++;
        m_sets[h] = HighlightSet{};
        Put32(setAddress, 0, h);
        return 1;
    }
    auto it = m_sets.find(Get32(setAddress, 0));
    if (it == m_sets.end())
        return 0;
    HighlightSet& set = it->second;
    // Hidden entities are remembered by serial, so they are found again even if their handles have
    // changed since; those deleted meanwhile are skipped.
    auto showHidden = [&] {
        for (uint64_t serial : set.hidden)
            if (Entity* e = m_drawing->FindSerial(serial))
                e->visible = true;
        set.hidden.clear();
    };
    auto hide = [&](uint32_t handle) {
        if (Entity* e = m_drawing->Find(handle)) {
            e->visible = false;
            set.hidden.insert(e->serial);
        }
    };
    switch (code) {
    case op::DeleteHighlightSet:
        // Deleting a set ends what it did.
        showHidden();
        // set refers into this map entry, so showHidden has to run before the erase and nothing
        // may use set after it.
        m_sets.erase(it);
        Refresh(m_counters.refreshes);
        return 1;
    case op::AddToHighlightSet: {
        uint32_t h = Get32(b, blk::HighlightSet::Entity);
        // insert reports false for an entity already in the set, so a second add does not hide it
        // again. While the set is hiding, a new member vanishes at once.
        if (set.entities.insert(h).second && set.hiding)
            hide(h);
        return 1;
    }
    case op::RemoveFromHighlightSet: {
        uint32_t h = Get32(b, blk::HighlightSet::Entity);
        set.entities.erase(h);
        // The entity is made visible and dropped from set.hidden together; otherwise a later
        // showHidden would still act on an entity that has left the set.
        if (Entity* e = m_drawing->Find(h); e && set.hiding) {
            e->visible = true;
            set.hidden.erase(e->serial);
        }
        return 1;
    }
    case op::ShowHighlightSet:
        set.shown = Get16(b, blk::ShowHighlightSet::On) != 0;
        // The colour index is in the high byte of its 16-bit field: 0x0500 gives 5.
        set.colour = set.shown ? static_cast<uint8_t>(Get16(b, blk::ShowHighlightSet::Colour) >> 8) : 0;
        Refresh(m_counters.refreshes);
        return 1;
    case op::HideSet:
        // What the set hid before is shown first, so hiding twice starts afresh from the present
        // members and hiding off simply leaves them visible.
        showHidden();
        set.hiding = Get16(b, blk::HideSet::Hide) != 0;
        if (set.hiding)
            for (uint32_t h : set.entities)
                hide(h);
        Refresh(m_counters.refreshes);
        return 1;
    default:
        return 0;
    }
}

// ---- dynamic drawing -----------------------------------------------------------------------------

uint32_t Host::OpDrawEntityTransformed(uint8_t* b)
{
    const uint8_t* matrix = AddressOf(Get32(b, blk::DrawEntityTransformed::Matrix));
    uint32_t handle = Get32(b, blk::DrawEntityTransformed::Handle);
    if (!matrix)
        return 0;
    // The slot after the previous draw first (a step draws in the order of the step before),
    // then the index; the drawing itself only for a new handle or after handles have changed.
    size_t slot = m_drawCursor;
    // With handles A, B, C in slots 0 to 2, the cursor is 3 after C. The next step's A misses and
    // is found through the index at 0; B and C then match at cursors 1 and 2 without a lookup.
    if (slot >= m_drawn.size() || m_drawn[slot].handle != handle) {
        auto it = m_drawnIndex.find(handle);
        slot = it == m_drawnIndex.end() ? m_drawn.size() : it->second;
    }
    const uint64_t generation = m_drawing->HandleGeneration();
    // The evaluation order matters: a slot equal to the size means a new handle and has no element
    // to read. For a known one, an unchanged generation proves the earlier check still holds and
    // saves the Find.
    if (slot == m_drawn.size() || m_drawn[slot].checked != generation) {
        if (!m_drawing->Find(handle))
            return 0;
        if (slot == m_drawn.size()) {
            if (m_drawn.size() == m_drawn.capacity()) // what may throw comes before any change
                m_drawn.reserve(std::max<size_t>(64, 2 * m_drawn.size()));
            // Room was reserved above, so the push_back after this cannot fail for memory; a
            // failure there would leave the index naming a slot that does not exist.
            m_drawnIndex.emplace(handle, static_cast<uint32_t>(slot));
            m_drawn.push_back(DrawnMatrix{{}, 0, handle});
        }
        m_drawn[slot].checked = generation;
    }
    // The record is kept as it came, without the transposition ReadPlacement may do.
    ReadMatrixInto(matrix, m_drawn[slot].matrix);
    m_drawCursor = slot + 1;
    ++m_counters.drawn;
    return 1;
}

uint32_t Host::OpDynamic(uint32_t code, uint8_t* b)
{
    if (code == op::SetDynamicEntities) {
        const uint8_t* handles = AddressOf(Get32(b, blk::SetDynamicEntities::Handles));
        uint32_t count = Get32(b, blk::SetDynamicEntities::Count);
        m_dynamic.clear();
        m_dynamicSet.clear();
        // An empty list is a valid way to clear the dynamic entities and returns 1. The matrices
        // and routes of the last run are not cleared on this path.
        if (!handles || count == 0)
            return 1;
        // Tested before reserving, so a wild count cannot ask for a huge allocation. The previous
        // list is already gone by then.
        if (count > MaxDynamicEntities)
            return 0;
        m_dynamic.reserve(count);
        m_dynamicSet.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            m_dynamic.push_back(Get32(handles, i * 4u));
            // A handle given twice stands twice in the list but once in the set.
            m_dynamicSet.insert(m_dynamic.back());
        }
        ForgetDrawn(count); // a new run: what tests read is this run's picture
        m_routes.Clear();
        return 1;
    }
    // RunDynamicLoop: step, then the interface's pending events, then the frame.
    uint32_t callback = Get32(b, blk::RunDynamicLoop::Callback);
    uint32_t argument = Get32(b, blk::RunDynamicLoop::Argument);
    uint8_t* status = AddressOf(Get32(b, blk::RunDynamicLoop::Status));
    if (!callback)
        return 0;
    ++m_loopDepth;
    ++m_counters.loops;
    // Restores the depth on every exit, also when a callback throws.
    struct End {
        int& depth;
        ~End() { --depth; }
    } end{m_loopDepth};
    for (int step = 1;; ++step) {
        uint32_t r = RunCallback(callback, argument);
        ++m_counters.steps;
        // Written after the callback, so during step n the status word still shows n - 1, or the
        // caller's own value in the first step.
        if (status)
            Put32(status, 0, static_cast<uint32_t>(step));
        // The stopping step gets no events and no frame: a loop stopped at step 5 adds 5 to steps
        // and 4 to frames.
        if ((r & 0xFFFF) == CallbackStop)
            break;
        if (m_interaction)
            m_interaction->ProcessPendingEvents(step);
        ++m_counters.frames;
        if (m_keepRoutes)
            RecordRoutes();
        if (m_interaction)
            m_interaction->Redraw();
        // A limit of 0 or less means none. With a limit of 3, three steps and three frames are
        // done before the loop ends; a callback that stops by itself at step 3 does not count as a
        // limit hit.
        if (m_stepLimit > 0 && step >= m_stepLimit) {
            ++m_counters.stepLimitHits;
            break;
        }
    }
    return 0;
}

// ---- views ---------------------------------------------------------------------------------------

uint32_t Host::OpViews(uint32_t code, uint8_t* b)
{
    Drawing& d = *m_drawing;
    switch (code) {
    case op::GetCurrentView: {
        uint8_t* out = AddressOf(Get32(b, blk::GetCurrentView::Record));
        if (!out)
            return 0;
        auto r = d.GetCamera().Record();
        std::memcpy(out, r.data(), r.size());
        return 1;
    }
    case op::CreateViewLayout: {
        std::string name = EntityRecord::Text(Get32(b, blk::CreateViewLayout::Name), MaxName);
        if (name.empty())
            return 0;
        d.AddLayout(name);
        return 1;
    }
    case op::SelectViewLayout:
        return d.SelectLayout(EntityRecord::Text(Get32(b, blk::SelectViewLayout::Name), MaxName)) ? 1 : 0;
    case op::FindWorkView: {
        std::string name = EntityRecord::Text(Get32(b, blk::FindWorkView::Name), MaxName);
        return !name.empty() && d.CurrentLayout().Find(name) ? 1 : 0;
    }
    case op::CreateWorkView: {
        std::string name = EntityRecord::Text(Get32(b, blk::CreateWorkView::Name), MaxName);
        const uint8_t* viewRecord = AddressOf(Get32(b, blk::CreateWorkView::ViewRecord));
        const uint8_t* rect = AddressOf(Get32(b, blk::CreateWorkView::Rectangle));
        if (name.empty())
            return 0;
        // The current camera serves as the view unless the caller gives a record, which then
        // replaces all 120 bytes.
        std::array<uint8_t, 120> r = d.GetCamera().Record();
        if (viewRecord)
            std::memcpy(r.data(), viewRecord, r.size());
        std::array<double, 4> rectangle{};
        // Without a rectangle the four values stay 0 and pass the test below.
        for (int i = 0; rect && i < 4; ++i)
            rectangle[i] = GetF64(rect, i * 8u);
        for (double v : rectangle)
            if (!std::isfinite(v))
                return 0;
        auto& views = d.CurrentLayout().views;
        // A work view of the same name is replaced, so the name stays unique in the layout. All
        // refusals come before this point; a refused call leaves the old view in place.
        views.erase(
            std::remove_if(views.begin(), views.end(), [&](const WorkView& v) { return v.name == name; }),
            views.end());
        m_routes.AttachTo(d.AddWorkView(name, r, rectangle), d);
        return 1;
    }
    case op::EndWorkViewCapture:
        // The work view's picture was taken when it was made; nothing to finish here.
        ++m_counters.endCaptures;
        return 1;
    default:
        return 0;
    }
}

// ---- points and bodies ---------------------------------------------------------------------------

uint32_t Host::OpGeometry(uint32_t code, uint8_t* b)
{
    switch (code) {
    case op::PickPoint: {
        uint8_t* out = AddressOf(Get32(b, blk::PickPoint::Point));
        if (!out || !m_interaction)
            return 0;
        std::optional<Vec3> p = m_interaction->PickPoint(*m_drawing, Get16(b, blk::PickPoint::Mode));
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
        Mat4 placement = m ? ReadPlacement(m) : Mat4{};
        // The point is planar: two doubles are read, but three are written to out.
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
        Mat4 body = m1 ? ReadPlacement(m1) : Mat4{};
        Mat4 second = m2 ? ReadPlacement(m2) : Mat4{};
        // The second matrix acts on the point first and the body's matrix after it; swapping the
        // factors changes the result as soon as one of them rotates.
        WritePoint(out, (body * second).Apply(ReadPoint(p)));
        return 1;
    }
    case op::GetBodyExtent: {
        const uint8_t* data = AddressOf(Get32(b, blk::GetBodyExtent::Data));
        uint8_t* m = AddressOf(Get32(b, blk::GetBodyExtent::Matrix));
        uint8_t* corners = AddressOf(Get32(b, blk::GetBodyExtent::Corners));
        if (!data)
            return 0;
        // The data names the body by its serial, as in OpAddEntity, not by a handle.
        const Entity* e = m_drawing->FindSerial(EntityRecord::BodySerial(data));
        if (!e || e->type != type::Body || !e->mesh)
            return 0;
        Vec3 lo, hi;
        // The corners come from the mesh with no placement applied; a caller who wants world
        // positions needs the matrix written below.
        e->mesh->Extent(lo, hi);
        if (m)
            WritePlacement(m, e->placement);
        if (corners) {
            WritePoint(corners, lo);
            // The second corner follows the first one's three doubles, so the caller's buffer must
            // hold 48 bytes.
            WritePoint(corners + 24, hi);
        }
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace ostrana
