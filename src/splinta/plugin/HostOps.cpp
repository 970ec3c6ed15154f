// The blocks of the host operations, each laid out byte-packed exactly as the host reads it, and the
// wrapper that fills it. Addresses travel as u32 (HostGate.cpp asserts 32-bit pointers).
#include "splinta/plugin/HostOps.h"

#include <cstddef>

namespace {

// Cuts the gate's 32-bit answer down for the wrappers that return a u16. The upper half is
// dropped, so 0x00010002 comes back as 2.
uint16_t Low16(uint32_t result)
{
    return static_cast<uint16_t>(result & 0xFFFFu);
}

#pragma pack(push, 1)

// Blocks the host does not read still get a valid address.
struct EmptyBlock {
    // Carries no information; RefreshDisplay and GetMaxEntityDataSize set it to 0 and pass its
    // address.
    uint32_t unused;
};

struct RunHostCommandBlock {
    uint32_t commandName;
};
static_assert(offsetof(RunHostCommandBlock, commandName) == 0);
static_assert(sizeof(RunHostCommandBlock) == 4);

// The leading u16 pushes the rest off their natural alignment: packed, attributes sits at 2 and
// the size is 2 + 5 * 4 = 22. Without packing, attributes would move to 4 and the block would grow
// to 24.
struct AddEntityBlock {
    uint16_t type;
    uint32_t attributes;
    uint32_t data;
    uint32_t unknown1;
    uint32_t matrix;
    uint32_t unknown2;
};
static_assert(offsetof(AddEntityBlock, type) == 0);
static_assert(offsetof(AddEntityBlock, attributes) == 2);
static_assert(offsetof(AddEntityBlock, data) == 6);
static_assert(offsetof(AddEntityBlock, unknown1) == 10);
static_assert(offsetof(AddEntityBlock, matrix) == 14);
static_assert(offsetof(AddEntityBlock, unknown2) == 18);
static_assert(sizeof(AddEntityBlock) == 22);

// Seven 32-bit fields fill bytes 0 to 27, then come a u16 at 28, a u32 at 30 and a single byte at
// 34, 35 bytes in all. Unpacked, zero5 would slide to 32 and the fields behind it would be
// misread.
struct PickEntityBlock {
    uint32_t maskLow;
    uint32_t maskHigh;
    uint32_t scratch;
    uint32_t zero1;
    uint32_t zero2;
    uint32_t record;
    uint32_t zero3;
    uint16_t zero4;
    uint32_t zero5;
    uint8_t zero6;
};
static_assert(offsetof(PickEntityBlock, maskLow) == 0);
static_assert(offsetof(PickEntityBlock, maskHigh) == 4);
static_assert(offsetof(PickEntityBlock, scratch) == 8);
static_assert(offsetof(PickEntityBlock, zero1) == 12);
static_assert(offsetof(PickEntityBlock, zero2) == 16);
static_assert(offsetof(PickEntityBlock, record) == 20);
static_assert(offsetof(PickEntityBlock, zero3) == 24);
static_assert(offsetof(PickEntityBlock, zero4) == 28);
static_assert(offsetof(PickEntityBlock, zero5) == 30);
static_assert(offsetof(PickEntityBlock, zero6) == 34);
static_assert(sizeof(PickEntityBlock) == 35);

struct ReplaceEntityBlock {
    uint32_t record;
    uint32_t matrix;
};
static_assert(offsetof(ReplaceEntityBlock, record) == 0);
static_assert(offsetof(ReplaceEntityBlock, matrix) == 4);
static_assert(sizeof(ReplaceEntityBlock) == 8);

// The two masks together select entity types by bit: type 32 is bit 0 of maskHigh, which is how
// the embedded-file search asks for it. The u16 at the end makes 26 bytes, where natural alignment
// would pad to 28.
struct EnumerateEntitiesBlock {
    uint32_t maskLow;
    uint32_t maskHigh;
    uint32_t callback;
    uint32_t recordBuffer;
    uint32_t unknown1;
    uint32_t unknown2;
    uint16_t unknown3;
};
static_assert(offsetof(EnumerateEntitiesBlock, maskLow) == 0);
static_assert(offsetof(EnumerateEntitiesBlock, maskHigh) == 4);
static_assert(offsetof(EnumerateEntitiesBlock, callback) == 8);
static_assert(offsetof(EnumerateEntitiesBlock, recordBuffer) == 12);
static_assert(offsetof(EnumerateEntitiesBlock, unknown1) == 16);
static_assert(offsetof(EnumerateEntitiesBlock, unknown2) == 20);
static_assert(offsetof(EnumerateEntitiesBlock, unknown3) == 24);
static_assert(sizeof(EnumerateEntitiesBlock) == 26);

struct SetSelectionFilterBlock {
    uint32_t maskLow;
    uint32_t maskHigh;
};
static_assert(offsetof(SetSelectionFilterBlock, maskLow) == 0);
static_assert(offsetof(SetSelectionFilterBlock, maskHigh) == 4);
static_assert(sizeof(SetSelectionFilterBlock) == 8);

struct DeleteEntityBlock {
    uint32_t handle;
};
static_assert(offsetof(DeleteEntityBlock, handle) == 0);
static_assert(sizeof(DeleteEntityBlock) == 4);

// The u16 size at 12 is followed directly by the matrix address at 14, giving 18 bytes.
struct ReadEntityBlock {
    uint32_t handle;
    uint32_t record;
    uint32_t buffer;
    uint16_t bufferSize;
    uint32_t matrix;
};
static_assert(offsetof(ReadEntityBlock, handle) == 0);
static_assert(offsetof(ReadEntityBlock, record) == 4);
static_assert(offsetof(ReadEntityBlock, buffer) == 8);
static_assert(offsetof(ReadEntityBlock, bufferSize) == 12);
static_assert(offsetof(ReadEntityBlock, matrix) == 14);
static_assert(sizeof(ReadEntityBlock) == 18);

// The type takes only two bytes, so the address starts at 2.
struct GetDefaultAttributesBlock {
    uint16_t type;
    uint32_t attributes;
};
static_assert(offsetof(GetDefaultAttributesBlock, type) == 0);
static_assert(offsetof(GetDefaultAttributesBlock, attributes) == 2);
static_assert(sizeof(GetDefaultAttributesBlock) == 6);

struct GetDrawingFileNameBlock {
    uint32_t buffer;
};
static_assert(offsetof(GetDrawingFileNameBlock, buffer) == 0);
static_assert(sizeof(GetDrawingFileNameBlock) == 4);

struct RegisterCommandNameBlock {
    uint32_t moduleName;
};
static_assert(offsetof(RegisterCommandNameBlock, moduleName) == 0);
static_assert(sizeof(RegisterCommandNameBlock) == 4);

// Four 32-bit fields, a u16 and a byte: 16 + 2 + 1 = 19, with no padding at the end.
struct SelectEntitiesBlock {
    uint32_t callback;
    uint32_t recordBuffer;
    uint32_t zero1;
    uint32_t outputArea;
    uint16_t zero2;
    uint8_t zero3;
};
static_assert(offsetof(SelectEntitiesBlock, callback) == 0);
static_assert(offsetof(SelectEntitiesBlock, recordBuffer) == 4);
static_assert(offsetof(SelectEntitiesBlock, zero1) == 8);
static_assert(offsetof(SelectEntitiesBlock, outputArea) == 12);
static_assert(offsetof(SelectEntitiesBlock, zero2) == 16);
static_assert(offsetof(SelectEntitiesBlock, zero3) == 18);
static_assert(sizeof(SelectEntitiesBlock) == 19);

struct SaveDrawingAsBlock {
    uint32_t fileName;
    uint32_t one;
};
static_assert(offsetof(SaveDrawingAsBlock, fileName) == 0);
static_assert(offsetof(SaveDrawingAsBlock, one) == 4);
static_assert(sizeof(SaveDrawingAsBlock) == 8);

// The closing u16 makes 10 bytes; unpacked it would be 12.
struct RunInteractiveBlock {
    uint32_t callback;
    uint32_t argument;
    uint16_t one;
};
static_assert(offsetof(RunInteractiveBlock, callback) == 0);
static_assert(offsetof(RunInteractiveBlock, argument) == 4);
static_assert(offsetof(RunInteractiveBlock, one) == 8);
static_assert(sizeof(RunInteractiveBlock) == 10);

// Both fields are addresses of the caller's words, unlike GetColourRgbBlock, where the index
// itself travels.
struct ChooseColourBlock {
    uint32_t colourIndex;
    uint32_t rgb;
};
static_assert(offsetof(ChooseColourBlock, colourIndex) == 0);
static_assert(offsetof(ChooseColourBlock, rgb) == 4);
static_assert(sizeof(ChooseColourBlock) == 8);

struct EntityPointToWorldBlock {
    uint32_t point2d;
    uint32_t placement;
    uint32_t world3d;
};
static_assert(offsetof(EntityPointToWorldBlock, point2d) == 0);
static_assert(offsetof(EntityPointToWorldBlock, placement) == 4);
static_assert(offsetof(EntityPointToWorldBlock, world3d) == 8);
static_assert(sizeof(EntityPointToWorldBlock) == 12);

struct RebuildDisplayBlock {
    uint16_t zero;
};
static_assert(offsetof(RebuildDisplayBlock, zero) == 0);
static_assert(sizeof(RebuildDisplayBlock) == 2);

// The index goes by value in two bytes and the address for the colour follows at 2.
struct GetColourRgbBlock {
    uint16_t colourIndex;
    uint32_t rgb;
};
static_assert(offsetof(GetColourRgbBlock, colourIndex) == 0);
static_assert(offsetof(GetColourRgbBlock, rgb) == 2);
static_assert(sizeof(GetColourRgbBlock) == 6);

struct RegisterAppIdBlock {
    uint32_t moduleName;
};
static_assert(offsetof(RegisterAppIdBlock, moduleName) == 0);
static_assert(sizeof(RegisterAppIdBlock) == 4);

struct SetEntityAppDataBlock {
    uint32_t handle;
    uint32_t record;
};
static_assert(offsetof(SetEntityAppDataBlock, handle) == 0);
static_assert(offsetof(SetEntityAppDataBlock, record) == 4);
static_assert(sizeof(SetEntityAppDataBlock) == 8);

// The u16 id between two 32-bit fields puts the record address at 6 and the length at 10, for a
// size of 14.
struct GetEntityAppDataBlock {
    uint32_t handle;
    uint16_t appDataId;
    uint32_t record;
    uint32_t length;
};
static_assert(offsetof(GetEntityAppDataBlock, handle) == 0);
static_assert(offsetof(GetEntityAppDataBlock, appDataId) == 4);
static_assert(offsetof(GetEntityAppDataBlock, record) == 6);
static_assert(offsetof(GetEntityAppDataBlock, length) == 10);
static_assert(sizeof(GetEntityAppDataBlock) == 14);

// CreateHighlightSet, DeleteHighlightSet.
struct HighlightSetBlock {
    // The address of the caller's set word, not the value in it, for creating and deleting alike.
    uint32_t set;
};
static_assert(offsetof(HighlightSetBlock, set) == 0);
static_assert(sizeof(HighlightSetBlock) == 4);

// AddToHighlightSet, RemoveFromHighlightSet.
struct HighlightSetEntityBlock {
    // Again the address of the set word, while the entity handle beside it goes by value.
    uint32_t set;
    uint32_t handle;
};
static_assert(offsetof(HighlightSetEntityBlock, set) == 0);
static_assert(offsetof(HighlightSetEntityBlock, handle) == 4);
static_assert(sizeof(HighlightSetEntityBlock) == 8);

// The two u16 fields share the second four bytes, so their order matters: colourField at 4, on at
// 6.
struct ShowHighlightSetBlock {
    uint32_t set;
    uint16_t colourField;
    uint16_t on;
};
static_assert(offsetof(ShowHighlightSetBlock, set) == 0);
static_assert(offsetof(ShowHighlightSetBlock, colourField) == 4);
static_assert(offsetof(ShowHighlightSetBlock, on) == 6);
static_assert(sizeof(ShowHighlightSetBlock) == 8);

// One u16 behind the address gives 6 bytes, not the 8 of ShowHighlightSetBlock.
struct HideSetBlock {
    uint32_t set;
    uint16_t hide;
};
static_assert(offsetof(HideSetBlock, set) == 0);
static_assert(offsetof(HideSetBlock, hide) == 4);
static_assert(sizeof(HideSetBlock) == 6);

struct PickPointBlock {
    uint32_t point3d;
    uint16_t mode;
};
static_assert(offsetof(PickPointBlock, point3d) == 0);
static_assert(offsetof(PickPointBlock, mode) == 4);
static_assert(sizeof(PickPointBlock) == 6);

struct GetCurrentViewBlock {
    uint32_t viewRecord;
};
static_assert(offsetof(GetCurrentViewBlock, viewRecord) == 0);
static_assert(sizeof(GetCurrentViewBlock) == 4);

struct BodyPointToWorldBlock {
    uint32_t point3d;
    uint32_t bodyMatrix;
    uint32_t second;
    uint32_t world3d;
};
static_assert(offsetof(BodyPointToWorldBlock, point3d) == 0);
static_assert(offsetof(BodyPointToWorldBlock, bodyMatrix) == 4);
static_assert(offsetof(BodyPointToWorldBlock, second) == 8);
static_assert(offsetof(BodyPointToWorldBlock, world3d) == 12);
static_assert(sizeof(BodyPointToWorldBlock) == 16);

// Only the address of the handle array is carried, so the count has to travel with it.
struct SetDynamicEntitiesBlock {
    uint32_t handles;
    uint32_t count;
};
static_assert(offsetof(SetDynamicEntitiesBlock, handles) == 0);
static_assert(offsetof(SetDynamicEntitiesBlock, count) == 4);
static_assert(sizeof(SetDynamicEntitiesBlock) == 8);

struct RunDynamicLoopBlock {
    uint32_t callback;
    uint32_t argument;
    uint32_t hostWord;
};
static_assert(offsetof(RunDynamicLoopBlock, callback) == 0);
static_assert(offsetof(RunDynamicLoopBlock, argument) == 4);
static_assert(offsetof(RunDynamicLoopBlock, hostWord) == 8);
static_assert(sizeof(RunDynamicLoopBlock) == 12);

struct BeforeMoveBackBlock {
    uint32_t zero;
};
static_assert(offsetof(BeforeMoveBackBlock, zero) == 0);
static_assert(sizeof(BeforeMoveBackBlock) == 4);

struct GetBodyExtentBlock {
    uint32_t bodyData;
    uint32_t placement;
    uint32_t corners;
};
static_assert(offsetof(GetBodyExtentBlock, bodyData) == 0);
static_assert(offsetof(GetBodyExtentBlock, placement) == 4);
static_assert(offsetof(GetBodyExtentBlock, corners) == 8);
static_assert(sizeof(GetBodyExtentBlock) == 12);

// Three 32-bit fields and one byte, 13 in all; padding would make it 16.
struct CreateViewLayoutBlock {
    uint32_t layoutName;
    uint32_t zero1;
    uint32_t zero2;
    uint8_t one;
};
static_assert(offsetof(CreateViewLayoutBlock, layoutName) == 0);
static_assert(offsetof(CreateViewLayoutBlock, zero1) == 4);
static_assert(offsetof(CreateViewLayoutBlock, zero2) == 8);
static_assert(offsetof(CreateViewLayoutBlock, one) == 12);
static_assert(sizeof(CreateViewLayoutBlock) == 13);

struct CreateWorkViewBlock {
    uint32_t viewName;
    uint32_t viewRecord;
    uint32_t one;
    uint32_t rect;
    uint32_t zero1;
    uint32_t zero2;
};
static_assert(offsetof(CreateWorkViewBlock, viewName) == 0);
static_assert(offsetof(CreateWorkViewBlock, viewRecord) == 4);
static_assert(offsetof(CreateWorkViewBlock, one) == 8);
static_assert(offsetof(CreateWorkViewBlock, rect) == 12);
static_assert(offsetof(CreateWorkViewBlock, zero1) == 16);
static_assert(offsetof(CreateWorkViewBlock, zero2) == 20);
static_assert(sizeof(CreateWorkViewBlock) == 24);

// SelectViewLayout, FindWorkView.
struct NameAndZeroBlock {
    // The address of the name's text; both operations share this layout and differ only in the
    // operation code.
    uint32_t name;
    uint32_t zero;
};
static_assert(offsetof(NameAndZeroBlock, name) == 0);
static_assert(offsetof(NameAndZeroBlock, zero) == 4);
static_assert(sizeof(NameAndZeroBlock) == 8);

struct GetEntityNameBlock {
    uint32_t handle;
    uint32_t buffer;
    uint32_t bufferSize;
};
static_assert(offsetof(GetEntityNameBlock, handle) == 0);
static_assert(offsetof(GetEntityNameBlock, buffer) == 4);
static_assert(offsetof(GetEntityNameBlock, bufferSize) == 8);
static_assert(sizeof(GetEntityNameBlock) == 12);

#pragma pack(pop)

} // namespace

void RunHostCommand(const char* commandName)
{
    // The block is a local: it has to live only for the length of the call, the same pattern as in
    // the other wrappers here.
    RunHostCommandBlock b{HostAddress(commandName)};
    CallHost(OP_RunHostCommand, &b);
}

void RefreshDisplay()
{
    EmptyBlock b{0};
    CallHost(OP_RefreshDisplay, &b);
}

// Hands back the host's full 32-bit answer, which CreateInDrawing treats as a failure when it is
// 0. Attributes and matrix may be null, as that caller passes them; they then travel as address 0.
uint32_t AddEntity(uint16_t type, const void* attributes, const void* data, uint32_t unknown1,
                   const MatrixRecord_t* matrix, uint32_t unknown2)
{
    AddEntityBlock b{type,     HostAddress(attributes), HostAddress(data),
                     unknown1, HostAddress(matrix),     unknown2};
    return CallHost(OP_AddEntity, &b);
}

uint16_t PickEntity(uint32_t maskLow, uint32_t maskHigh, void* scratch, _entity* record)
{
    // Only the masks, the scratch area and the record come from the caller. The initialiser is
    // positional, so the zeros must keep their places around the record address.
    PickEntityBlock b{maskLow, maskHigh, HostAddress(scratch), 0, 0, HostAddress(record), 0, 0, 0, 0};
    return Low16(CallHost(OP_PickEntity, &b));
}

uint32_t ReplaceEntity(_entity* record, const MatrixRecord_t* matrix)
{
    ReplaceEntityBlock b{HostAddress(record), HostAddress(matrix)};
    return CallHost(OP_ReplaceEntity, &b);
}

// Runs a callback over the entities the masks admit. The record buffer must begin with an entity
// record, and callers put their own fields behind it for the callback to reach. Nothing is
// returned here: a result has to be left by the callback in that buffer or in what it points to.
void EnumerateEntities(uint32_t maskLow, uint32_t maskHigh, HostCallback callback, void* recordBuffer,
                       uint32_t unknown1, uint32_t unknown2, uint16_t unknown3)
{
    EnumerateEntitiesBlock b{maskLow,  maskHigh, HostAddress(callback), HostAddress(recordBuffer), unknown1,
                             unknown2, unknown3};
    CallHost(OP_EnumerateEntities, &b);
}

void SetSelectionFilter(uint32_t maskLow, uint32_t maskHigh)
{
    SetSelectionFilterBlock b{maskLow, maskHigh};
    CallHost(OP_SetSelectionFilter, &b);
}

// Returns nothing, so a refusal does not show here. RemoveFromDrawing notices one by finding the
// same handle again on its next pass.
void DeleteEntity(uint32_t handle)
{
    DeleteEntityBlock b{handle};
    CallHost(OP_DeleteEntity, &b);
}

// The buffer size is a u16, so a larger number is cut on the way in: 65536 would arrive as 0.
// GetEntityDataBufferSize gives a value that fits.
uint16_t ReadEntity(uint32_t handle, _entity* record, void* buffer, uint16_t bufferSize,
                    MatrixRecord_t* matrix)
{
    ReadEntityBlock b{handle, HostAddress(record), HostAddress(buffer), bufferSize, HostAddress(matrix)};
    return Low16(CallHost(OP_ReadEntity, &b));
}

void GetDefaultAttributes(uint16_t type, void* attributes)
{
    GetDefaultAttributesBlock b{type, HostAddress(attributes)};
    CallHost(OP_GetDefaultAttributes, &b);
}

// The block carries no size, so making enough room in the buffer is up to the caller.
uint16_t GetDrawingFileName(char* buffer)
{
    GetDrawingFileNameBlock b{HostAddress(buffer)};
    return Low16(CallHost(OP_GetDrawingFileName, &b));
}

// Takes a writable string, unlike RegisterAppId; StartCommand gives it ModuleNameCopy and keeps
// ModuleName for the other call.
void RegisterCommandName(char* moduleName)
{
    RegisterCommandNameBlock b{HostAddress(moduleName)};
    CallHost(OP_RegisterCommandName, &b);
}

// Unlike EnumerateEntities it takes no masks. The output area is a second address, separate from
// the record buffer.
void SelectEntities(HostCallback callback, void* recordBuffer, void* outputArea)
{
    SelectEntitiesBlock b{HostAddress(callback), HostAddress(recordBuffer), 0, HostAddress(outputArea), 0, 0};
    CallHost(OP_SelectEntities, &b);
}

// The answer is read as signed, so 0xFFFFFFFF from the host becomes -1.
int32_t SaveDrawingAs(const char* fileName)
{
    SaveDrawingAsBlock b{HostAddress(fileName), 1};
    return static_cast<int32_t>(CallHost(OP_SaveDrawingAs, &b));
}

// The argument is a plain 32-bit word, so a caller that wants to pass an object has to convert its
// address first.
void RunInteractive(HostCallback callback, uint32_t argument)
{
    RunInteractiveBlock b{HostAddress(callback), argument, 1};
    CallHost(OP_RunInteractive, &b);
}

// There is no return value, so a choice can reach the caller only through the two words pointed
// to.
void ChooseColour(uint32_t* colourIndex, uint32_t* rgb)
{
    ChooseColourBlock b{HostAddress(colourIndex), HostAddress(rgb)};
    CallHost(OP_ChooseColour, &b);
}

// Reads the two-coordinate point and the placement through const pointers; the result goes to the
// separate world3d, which needs room for three doubles.
void EntityPointToWorld(const double* point2d, const MatrixRecord_t* placement, double* world3d)
{
    EntityPointToWorldBlock b{HostAddress(point2d), HostAddress(placement), HostAddress(world3d)};
    CallHost(OP_EntityPointToWorld, &b);
}

void RebuildDisplay()
{
    RebuildDisplayBlock b{0};
    CallHost(OP_RebuildDisplay, &b);
}

void GetColourRgb(uint16_t colourIndex, uint32_t* rgb)
{
    GetColourRgbBlock b{colourIndex, HostAddress(rgb)};
    CallHost(OP_GetColourRgb, &b);
}

// An answer of 0 is possible, for one from the stub gate before the host connects;
// GetEntityDataBuffer then falls back to its default size.
uint32_t GetMaxEntityDataSize()
{
    EmptyBlock b{0};
    return CallHost(OP_GetMaxEntityDataSize, &b);
}

// Returns all 32 bits; StartCommand keeps the low 16 as AppDataId, the width of the id field in
// the records.
uint32_t RegisterAppId(const char* moduleName)
{
    RegisterAppIdBlock b{HostAddress(moduleName)};
    return CallHost(OP_RegisterAppId, &b);
}

// No length is passed beside the record, because its header already carries one. The record must
// therefore be complete, as MakeElementIdRecord prepares it, before it comes here.
void SetEntityAppData(uint32_t handle, const MyAppData_t* record)
{
    SetEntityAppDataBlock b{handle, HostAddress(record)};
    CallHost(OP_SetEntityAppData, &b);
}

// Callers pass the payload length, not the size of the struct: GetOrCreateElementId gives 8 for a
// 16-byte record. An answer of 0 is taken there as no data on this entity, anything else as a
// filled record.
uint32_t GetEntityAppData(uint32_t handle, uint16_t appDataId, MyAppData_t* record, uint32_t length)
{
    GetEntityAppDataBlock b{handle, appDataId, HostAddress(record), length};
    return CallHost(OP_GetEntityAppData, &b);
}

// The new set can come back only through the word pointed to, since the wrapper returns nothing.
// The later calls on the set take the address of such a word as well, so the caller has to keep it
// until the set is deleted.
void CreateHighlightSet(uint32_t* set)
{
    HighlightSetBlock b{HostAddress(set)};
    CallHost(OP_CreateHighlightSet, &b);
}

void DeleteHighlightSet(uint32_t* set)
{
    HighlightSetBlock b{HostAddress(set)};
    CallHost(OP_DeleteHighlightSet, &b);
}

void AddToHighlightSet(uint32_t* set, uint32_t handle)
{
    HighlightSetEntityBlock b{HostAddress(set), handle};
    CallHost(OP_AddToHighlightSet, &b);
}

void RemoveFromHighlightSet(uint32_t* set, uint32_t handle)
{
    HighlightSetEntityBlock b{HostAddress(set), handle};
    CallHost(OP_RemoveFromHighlightSet, &b);
}

// Both u16 arguments have the same type, so swapping them compiles without complaint; colour comes
// first, then the on flag.
void ShowHighlightSet(uint32_t* set, uint16_t colourField, uint16_t on)
{
    ShowHighlightSetBlock b{HostAddress(set), colourField, on};
    CallHost(OP_ShowHighlightSet, &b);
}

void HideSet(uint32_t* set, uint16_t hide)
{
    HideSetBlock b{HostAddress(set), hide};
    CallHost(OP_HideSet, &b);
}

// The point comes back through point3d, which needs room for three doubles, and the answer is cut
// to 16 bits.
uint16_t PickPoint(double* point3d, uint16_t mode)
{
    PickPointBlock b{HostAddress(point3d), mode};
    return Low16(CallHost(OP_PickPoint, &b));
}

void GetCurrentView(void* viewRecord)
{
    GetCurrentViewBlock b{HostAddress(viewRecord)};
    CallHost(OP_GetCurrentView, &b);
}

// Takes two matrices of the same type, so their order is easy to mix up: bodyMatrix goes to offset
// 4 and second to offset 8.
void BodyPointToWorld(const double* point3d, const MatrixRecord_t* bodyMatrix, const MatrixRecord_t* second,
                      double* world3d)
{
    BodyPointToWorldBlock b{HostAddress(point3d), HostAddress(bodyMatrix), HostAddress(second),
                            HostAddress(world3d)};
    CallHost(OP_BodyPointToWorld, &b);
}

void SetDynamicEntities(const uint32_t* handles, uint32_t count)
{
    SetDynamicEntitiesBlock b{HostAddress(handles), count};
    CallHost(OP_SetDynamicEntities, &b);
}

// The argument is passed by value but hostWord by address, so the word must stay alive until the
// loop returns.
void RunDynamicLoop(HostCallback callback, uint32_t argument, uint32_t* hostWord)
{
    RunDynamicLoopBlock b{HostAddress(callback), argument, HostAddress(hostWord)};
    CallHost(OP_RunDynamicLoop, &b);
}

void BeforeMoveBack()
{
    BeforeMoveBackBlock b{0};
    CallHost(OP_BeforeMoveBack, &b);
}

// Unlike the point conversions, this one takes the placement through a non-const pointer, so a
// caller should not count on it being unchanged. The answer comes back in full 32 bits.
uint32_t GetBodyExtent(const void* bodyData, MatrixRecord_t* placement, double* corners)
{
    GetBodyExtentBlock b{HostAddress(bodyData), HostAddress(placement), HostAddress(corners)};
    return CallHost(OP_GetBodyExtent, &b);
}

void CreateViewLayout(const char* layoutName)
{
    // Only the name varies; the two zeros and the final one-byte 1 are fixed parts of the request.
    CreateViewLayoutBlock b{HostAddress(layoutName), 0, 0, 1};
    CallHost(OP_CreateViewLayout, &b);
}

void CreateWorkView(const char* viewName, const void* viewRecord, const double* rect)
{
    // The 1 stands between the view record and the rectangle, and the two zeros close the block,
    // so the arguments are not adjacent in it.
    CreateWorkViewBlock b{HostAddress(viewName), HostAddress(viewRecord), 1, HostAddress(rect), 0, 0};
    CallHost(OP_CreateWorkView, &b);
}

void SelectViewLayout(const char* layoutName)
{
    NameAndZeroBlock b{HostAddress(layoutName), 0};
    CallHost(OP_SelectViewLayout, &b);
}

// Uses the same block as SelectViewLayout but returns the host's answer. The stub gate's 0 reads
// as no such view.
uint32_t FindWorkView(const char* viewName)
{
    NameAndZeroBlock b{HostAddress(viewName), 0};
    return CallHost(OP_FindWorkView, &b);
}

// Probes whether the host knows the name operation at all, by calling it without an entity. A
// nonzero answer counts as yes; before the host connects the stub answers 0, so the result is
// false.
bool HostOffersEntityNames()
{
    // Handle, address and size are all 0, which gives the host no room to write into.
    GetEntityNameBlock b{0, 0, 0};
    return CallHost(OP_GetEntityName, &b) != 0;
}

// Fetches a name into the caller's buffer and returns its length with the terminating NUL counted,
// or 0 when there is none. For "Arm" the host answers 4, so the NUL belongs at index 3. A given
// buffer of nonzero size holds a terminated string on return, on failure too.
uint32_t GetEntityName(uint32_t handle, char* buffer, uint32_t bufferSize)
{
    // Has to come before the first write, since even an empty string needs one byte.
    if (buffer == nullptr || bufferSize == 0)
        return 0;
    // Emptied up front, so a host that answers without writing does not leave old text behind.
    buffer[0] = '\0';
    GetEntityNameBlock b{handle, HostAddress(buffer), bufferSize};
    const uint32_t written = CallHost(OP_GetEntityName, &b);
    // An answer equal to bufferSize is still accepted: with 16 bytes, 16 means 15 characters and
    // the NUL, while 17 is refused.
    if (written == 0 || written > bufferSize) {
        buffer[0] = '\0'; // a host that says more than it was given room for is not believed
        return 0;
    }
    // Written whether or not the host ended the text itself. The index is in range because written
    // lies between 1 and bufferSize here.
    buffer[written - 1] = '\0';
    return written;
}

// ---- beyond the catalogue: body triangles ----

struct GetBodyTrianglesBlock {
    // This block stands outside the packed region, but six 32-bit fields leave no gaps, so it
    // still comes to 24 bytes.
    uint32_t handle;
    uint32_t first;
    uint32_t capacity;
    uint32_t buffer;
    uint32_t info;
    // The number of bytes at info, or 0 when no info is wanted.
    uint32_t infoSize;
};
static_assert(offsetof(GetBodyTrianglesBlock, handle) == 0);
static_assert(offsetof(GetBodyTrianglesBlock, first) == 4);
static_assert(offsetof(GetBodyTrianglesBlock, capacity) == 8);
static_assert(offsetof(GetBodyTrianglesBlock, buffer) == 12);
static_assert(offsetof(GetBodyTrianglesBlock, info) == 16);
static_assert(offsetof(GetBodyTrianglesBlock, infoSize) == 20);
static_assert(sizeof(GetBodyTrianglesBlock) == 24);

// Either output may be left out. With a null buffer the capacity is forced to 0, whatever the
// caller gave, so a call with only info asks for no triangles; with a null info its size goes as 0
// in the same way.
uint32_t GetBodyTriangles(uint32_t handle, uint32_t first, uint32_t capacity, double* buffer,
                          BodyTriangleInfo_t* info)
{
    GetBodyTrianglesBlock b{handle,
                            first,
                            buffer ? capacity : 0,
                            HostAddress(buffer),
                            HostAddress(info),
                            info ? uint32_t(sizeof(BodyTriangleInfo_t)) : 0};
    // The answer is passed on as it is, without a check against capacity.
    return CallHost(OP_GetBodyTriangles, &b);
}
