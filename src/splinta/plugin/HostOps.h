// The host operation catalogue: one thin wrapper per operation, in code order. Each wrapper builds the
// operation's packed block on its stack (layouts and their offset checks are in HostOps.cpp, next to
// the wrapper), calls the gate and gives back the part of the result callers rely on: the low 16 bits
// where the host's answer is a u16 result, all 32 bits otherwise. Before entry code 3 every wrapper
// answers 0. Fields that are always 0 (or a fixed number) are filled by the wrapper itself, except
// where the callers pass them by tradition (AddEntity, EnumerateEntities).
//
// Argument kinds: handles and type masks are u32; points are pointers to contiguous doubles (x, y[, z]);
// a set handle is a u32 owned by the caller, passed by address; callbacks follow HostGate.h.
#pragma once

#include "splinta/plugin/HostGate.h"

#include <cstddef>
#include <cstdint>

struct _entity;        // the host's 332-byte entity record (entities/EntityRecord.h)
struct MatrixRecord_t; // 16 doubles row by row and a u32 (geometry/MatrixRecord.h)
struct MyAppData_t;    // the element-ID record (splinta/plugin/ElementId.h)

// Operation codes, in catalogue order.
enum HostOpCode : uint32_t {
    OP_RunHostCommand = 0x06,
    OP_RefreshDisplay = 0x0A,
    OP_AddEntity = 0x0C,
    OP_PickEntity = 0x13,
    OP_ReplaceEntity = 0x14,
    OP_EnumerateEntities = 0x16,
    OP_SetSelectionFilter = 0x19,
    OP_DeleteEntity = 0x1D,
    OP_ReadEntity = 0x1E,
    OP_GetDefaultAttributes = 0x24,
    OP_GetDrawingFileName = 0x2E,
    OP_RegisterCommandName = 0x3D,
    OP_SelectEntities = 0x3F,
    OP_SaveDrawingAs = 0x46,
    OP_RunInteractive = 0x49,
    OP_ChooseColour = 0x5A,
    OP_EntityPointToWorld = 0x63,
    OP_RebuildDisplay = 0x76,
    OP_GetColourRgb = 0x7C,
    OP_GetMaxEntityDataSize = 0x94,
    OP_RegisterAppId = 0xA2,
    OP_SetEntityAppData = 0xA3,
    OP_GetEntityAppData = 0xA4,
    OP_CreateHighlightSet = 0xA7,
    OP_DeleteHighlightSet = 0xA8,
    OP_AddToHighlightSet = 0xA9,
    OP_RemoveFromHighlightSet = 0xAA,
    OP_ShowHighlightSet = 0xAD,
    OP_HideSet = 0xAE,
    OP_PickPoint = 0x12D,
    OP_GetCurrentView = 0x148,
    OP_BodyPointToWorld = 0x15A,
    OP_SetDynamicEntities = 0x188,
    OP_DrawEntityTransformed = 0x189,
    OP_RunDynamicLoop = 0x18A,
    OP_BeforeMoveBack = 0x1A0,
    OP_GetBodyExtent = 0x1A7,
    OP_CreateViewLayout = 0x1C1,
    OP_CreateWorkView = 0x1C2,
    OP_SelectViewLayout = 0x1CD,
    OP_FindWorkView = 0x1CE,
    // Beyond the catalogue: a host may leave these unanswered, which reads as "not offered".
    OP_GetEntityName = 0x201,
    // Beyond the catalogue: a host may leave these unanswered (0 = not offered).
    OP_GetBodyTriangles = 0x200,
};

// Runs a host command by name ("Undo", "AutoZoom").
void RunHostCommand(const char* commandName);

// Redraws the drawing window now. Bursts go through SuspendRefresh/RequestRefresh (Refresh.h).
void RefreshDisplay();

// Creates an entity from its type-specific data (record offset 32). attributes and matrix may be null;
// unknown1 and unknown2 are passed as 0. Returns the new handle, 0 = not created.
uint32_t AddEntity(uint16_t type, const void* attributes, const void* data, uint32_t unknown1,
                   const MatrixRecord_t* matrix, uint32_t unknown2);

// Lets the user pick one entity of the admitted types; scratch has room for 64 bytes. Nonzero = picked,
// the entity's record (and so its handle) is in *record; 0 = cancelled.
uint16_t PickEntity(uint32_t maskLow, uint32_t maskHigh, void* scratch, _entity* record);

// Writes a record read before back to the drawing; matrix only for 3D bodies (type 27), else null with
// the matrix address in the record itself. Its translation sits in column 3 (elements (0,3), (1,3),
// (2,3)), transposed to DrawEntityTransformed's. Returns the entity's handle from now on (0 = gone).
uint32_t ReplaceEntity(_entity* record, const MatrixRecord_t* matrix);

// For each entity of the admitted types the host fills recordBuffer and runs callback with its
// address; ends when the callback answers 2. The caller's context lives right after the 332-byte
// record in recordBuffer. unknown1, unknown2 and unknown3 are passed as 0.
void EnumerateEntities(uint32_t maskLow, uint32_t maskHigh, HostCallback callback, void* recordBuffer,
                       uint32_t unknown1, uint32_t unknown2, uint16_t unknown3);

// Restricts the next SelectEntities to the admitted types.
void SetSelectionFilter(uint32_t maskLow, uint32_t maskHigh);

void DeleteEntity(uint32_t handle);

// Fills *record (and *matrix with the entity's placement, if given); variable-length data go to
// buffer (bufferSize bytes, 0 with no buffer). Nonzero = found and read.
uint16_t ReadEntity(uint32_t handle, _entity* record, void* buffer, uint16_t bufferSize,
                    MatrixRecord_t* matrix);

// Fills the attribute record (12 bytes of room) a new entity of that type would get.
void GetDefaultAttributes(uint16_t type, void* attributes);

// buffer has room for 640 characters. Nonzero = the drawing has a file name, now in buffer.
uint16_t GetDrawingFileName(char* buffer);

// Given the modifiable copy of the module name.
void RegisterCommandName(char* moduleName);

// The user selects entities (filtered by SetSelectionFilter); for each one the host fills
// recordBuffer and runs callback with its address (callbacks answer 0). outputArea: further room of
// the caller behind its context; the module does not read it.
void SelectEntities(HostCallback callback, void* recordBuffer, void* outputArea);

// 0 = file written; -2 = could not be opened for writing; anything else = error while writing.
int32_t SaveDrawingAs(const char* fileName);

// Runs callback(argument) inside the host's interactive command context and returns after it.
void RunInteractive(HostCallback callback, uint32_t argument);

// *colourIndex: in the current host colour index, out the chosen one; *rgb receives its RGB value.
void ChooseColour(uint32_t* colourIndex, uint32_t* rgb);

// Maps a 2D point of the entity's own plane to world coordinates with the placement from ReadEntity.
void EntityPointToWorld(const double* point2d, const MatrixRecord_t* placement, double* world3d);

// Rebuilds the whole display (after bulk moves and colour changes).
void RebuildDisplay();

// *rgb receives the colour's RGB value; the caller presets it (0x00FFFFFF), the host may leave it.
void GetColourRgb(uint16_t colourIndex, uint32_t* rgb);

// Size for the shared entity data buffer; 0 = use 32768.
uint32_t GetMaxEntityDataSize();

// Given the constant module name; the low 16 bits of the result are the application id.
uint32_t RegisterAppId(const char* moduleName);

// Attaches (or replaces) the module's record on the entity.
void SetEntityAppData(uint32_t handle, const MyAppData_t* record);

// The caller fills the first 12 bytes of *record (id, 0, 8, tag); length is passed as 8. Nonzero =
// the entity carries the record, its element ID now in the record's last field.
uint32_t GetEntityAppData(uint32_t handle, uint16_t appDataId, MyAppData_t* record, uint32_t length);

void CreateHighlightSet(uint32_t* set);
void DeleteHighlightSet(uint32_t* set);
void AddToHighlightSet(uint32_t* set, uint32_t handle);
void RemoveFromHighlightSet(uint32_t* set, uint32_t handle);

// colourField = host colour index << 8; on = 1 shows the set in that colour, 0 (with colour 0)
// switches the highlight off.
void ShowHighlightSet(uint32_t* set, uint16_t colourField, uint16_t on);

// hide = 1 makes the set's entities invisible, 0 visible again.
void HideSet(uint32_t* set, uint16_t hide);

// mode 1 when picking the two points of a direction, 0 for a single point. Nonzero = picked.
uint16_t PickPoint(double* point3d, uint16_t mode);

// viewRecord has room for 120 bytes; the module only hands it back to CreateWorkView.
void GetCurrentView(void* viewRecord);

// Maps a point in body coordinates to world coordinates; second is the identity.
void BodyPointToWorld(const double* point3d, const MatrixRecord_t* bodyMatrix, const MatrixRecord_t* second,
                      double* world3d);

// Names the entities the animation draws itself; (nullptr, 0) ends that state. The host keeps no
// pointer to handles after the call.
void SetDynamicEntities(const uint32_t* handles, uint32_t count);

// Draws the entity displaced by matrix without changing the drawing. Its translation sits in row 3
// (elements (3,0), (3,1), (3,2)), transposed to ReplaceEntity's. Declared here with its block, and
// inline: an animation step draws every entity.
struct DrawEntityTransformedBlock {
    uint32_t handle;
    uint32_t matrix;
    uint32_t three;
};
static_assert(offsetof(DrawEntityTransformedBlock, handle) == 0);
static_assert(offsetof(DrawEntityTransformedBlock, matrix) == 4);
static_assert(offsetof(DrawEntityTransformedBlock, three) == 8);
static_assert(sizeof(DrawEntityTransformedBlock) == 12);

inline void DrawEntityTransformed(uint32_t handle, const MatrixRecord_t* matrix)
{
    DrawEntityTransformedBlock b{handle, HostAddress(matrix), 3};
    CallHost(OP_DrawEntityTransformed, &b);
}

// The host runs callback(argument) once per step, keeping the display live and the modeless dialog
// served, until it answers 2. hostWord: a u32 the host may write; the module does not read it.
void RunDynamicLoop(HostCallback callback, uint32_t argument, uint32_t* hostWord);

// Operation 0x1A0 (no name of its own): called once before the entities are moved back after a
// work view was made.
void BeforeMoveBack();

// bodyData: the type-specific data of a 3D body record (record offset 32). Fills the body's placement
// and two opposite corners of its extent (two 3D points, 48 bytes) in body coordinates. Nonzero = done.
uint32_t GetBodyExtent(const void* bodyData, MatrixRecord_t* placement, double* corners);

void CreateViewLayout(const char* layoutName);

// rect: four doubles, x and y of one corner then of the opposite one.
void CreateWorkView(const char* viewName, const void* viewRecord, const double* rect);

void SelectViewLayout(const char* layoutName);

// Nonzero = a work view of that name exists.
uint32_t FindWorkView(const char* viewName);

// Beyond the catalogue. Whether the host tells entity names (asked with handle 0 and no buffer).
bool HostOffersEntityNames();
// The entity's name as the host shows it, at most bufferSize - 1 bytes and a terminating zero in
// buffer. Returns the bytes written with the zero; 0 = no name (unknown handle, or not offered).
uint32_t GetEntityName(uint32_t handle, char* buffer, uint32_t bufferSize);
// ---- beyond the catalogue ----

// What the host tells about a body besides its triangles (GetBodyTriangles).
struct BodyTriangleInfo_t {
    uint32_t total;   // triangles of the body
    uint32_t written; // triangles written into the buffer by this call
    uint32_t partKey; // one value for the bodies that share a part's geometry; 0 = unknown
    uint32_t flags;   // bit 0: the body is shown
    uint32_t depth;   // sub-assemblies that hold the body
    uint32_t path[8]; // keys of the first eight of them, outermost first
};
static_assert(offsetof(BodyTriangleInfo_t, partKey) == 8);
static_assert(offsetof(BodyTriangleInfo_t, depth) == 16);
static_assert(offsetof(BodyTriangleInfo_t, path) == 20);
static_assert(sizeof(BodyTriangleInfo_t) == 52);
inline constexpr uint32_t kBodyShown = 1;

// Operation 0x200: triangles first .. first + capacity - 1 of the body, each as three corners
// (x, y, z) in world coordinates, into buffer (capacity x 9 doubles; 0 with capacity 0 asks only
// for info). Nonzero = done; 0 = not a body, or a host that does not offer the operation.
uint32_t GetBodyTriangles(uint32_t handle, uint32_t first, uint32_t capacity, double* buffer,
                          BodyTriangleInfo_t* info);
