// The host's side of the plug-in wire form: operation and entry codes, the byte offset of every
// field of every parameter block, the entity record and the matrix record, and little-endian
// accessors. Written from the operation catalogue on the host's side only, so that a layout mistake
// made by a module shows up as a failing call instead of hiding behind a shared header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrana {

static_assert(sizeof(void*) == 4, "the plug-in interface passes 32-bit addresses: build as i386");

// ---- byte access -------------------------------------------------------------------------------

inline uint8_t Get8(const void* base, size_t off)
{
    return static_cast<const uint8_t*>(base)[off];
}
inline uint16_t Get16(const void* base, size_t off)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + off, sizeof v);
    return v;
}
inline uint32_t Get32(const void* base, size_t off)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + off, sizeof v);
    return v;
}
inline double GetF64(const void* base, size_t off)
{
    double v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + off, sizeof v);
    return v;
}
inline void Put8(void* base, size_t off, uint8_t v)
{
    static_cast<uint8_t*>(base)[off] = v;
}
inline void Put16(void* base, size_t off, uint16_t v)
{
    std::memcpy(static_cast<uint8_t*>(base) + off, &v, sizeof v);
}
inline void Put32(void* base, size_t off, uint32_t v)
{
    std::memcpy(static_cast<uint8_t*>(base) + off, &v, sizeof v);
}
inline void PutF64(void* base, size_t off, double v)
{
    std::memcpy(static_cast<uint8_t*>(base) + off, &v, sizeof v);
}
// A 32-bit address field as a pointer (null for 0).
template <class T = uint8_t> T* AddressOf(uint32_t address)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}
inline uint32_t AddressField(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// ---- entry codes (host -> module) --------------------------------------------------------------

namespace entry {
constexpr int32_t CallBack = 1; // word 0 function, word 1 argument
constexpr int32_t QueryA = 2;   // answers 8
constexpr int32_t SetGate = 3;  // word 0 gate, word 1 context in / previous context out
constexpr int32_t RunCommand = 4;
constexpr int32_t Notify = 5; // word 0 number, word 1 argument
constexpr int32_t FreeBuffer = 7;
constexpr int32_t QueryB = 8; // answers 2

constexpr uint32_t NotifyDrawingClosing = 5;
constexpr uint32_t NotifyEnableWindow = 14; // argument 0 disables, 1 enables
} // namespace entry

// Loop callbacks return this (in the low 16 bits) to stop.
constexpr uint32_t CallbackStop = 2;

// ---- operation codes (module -> host) ----------------------------------------------------------

namespace op {
constexpr uint32_t RunHostCommand = 0x06;
constexpr uint32_t RefreshDisplay = 0x0A;
constexpr uint32_t AddEntity = 0x0C;
constexpr uint32_t PickEntity = 0x13;
constexpr uint32_t ReplaceEntity = 0x14;
constexpr uint32_t EnumerateEntities = 0x16;
constexpr uint32_t SetSelectionFilter = 0x19;
constexpr uint32_t DeleteEntity = 0x1D;
constexpr uint32_t ReadEntity = 0x1E;
constexpr uint32_t GetDefaultAttributes = 0x24;
constexpr uint32_t GetDrawingFileName = 0x2E;
constexpr uint32_t RegisterCommandName = 0x3D;
constexpr uint32_t SelectEntities = 0x3F;
constexpr uint32_t SaveDrawingAs = 0x46;
constexpr uint32_t RunInteractive = 0x49;
constexpr uint32_t ChooseColour = 0x5A;
constexpr uint32_t EntityPointToWorld = 0x63;
constexpr uint32_t RebuildDisplay = 0x76;
constexpr uint32_t GetColourRgb = 0x7C;
constexpr uint32_t GetMaxEntityDataSize = 0x94;
constexpr uint32_t RegisterAppId = 0xA2;
constexpr uint32_t SetEntityAppData = 0xA3;
constexpr uint32_t GetEntityAppData = 0xA4;
constexpr uint32_t CreateHighlightSet = 0xA7;
constexpr uint32_t DeleteHighlightSet = 0xA8;
constexpr uint32_t AddToHighlightSet = 0xA9;
constexpr uint32_t RemoveFromHighlightSet = 0xAA;
constexpr uint32_t ShowHighlightSet = 0xAD;
constexpr uint32_t HideSet = 0xAE;
constexpr uint32_t PickPoint = 0x12D;
constexpr uint32_t GetCurrentView = 0x148;
constexpr uint32_t BodyPointToWorld = 0x15A;
constexpr uint32_t SetDynamicEntities = 0x188;
constexpr uint32_t DrawEntityTransformed = 0x189;
constexpr uint32_t RunDynamicLoop = 0x18A;
constexpr uint32_t EndWorkViewCapture = 0x1A0; // no name in the catalogue; see Host
constexpr uint32_t GetBodyExtent = 0x1A7;
constexpr uint32_t CreateViewLayout = 0x1C1;
constexpr uint32_t CreateWorkView = 0x1C2;
constexpr uint32_t SelectViewLayout = 0x1CD;
constexpr uint32_t FindWorkView = 0x1CE;
// Beyond the catalogue: codes a host may leave unanswered (0), which modules take as "not offered".
constexpr uint32_t GetEntityName = 0x201;
constexpr uint32_t GetBodyTriangles = 0x200; // a body's triangles in world coordinates
} // namespace op

// ---- parameter blocks: field offsets -----------------------------------------------------------
// Blocks are byte-packed: a u16 field is followed directly by the next field.

namespace blk {
namespace RunHostCommand {
constexpr size_t Name = 0;
}
namespace AddEntity {
constexpr size_t Type = 0;       // u16
constexpr size_t Attributes = 2; // u32 address or 0
constexpr size_t Data = 6;       // u32 address of the type-specific data (record from offset 32)
constexpr size_t Reserved1 = 10;
constexpr size_t Matrix = 14; // u32 address of the placement or 0
constexpr size_t Reserved2 = 18;
} // namespace AddEntity
namespace PickEntity {
constexpr size_t MaskLow = 0;
constexpr size_t MaskHigh = 4;
constexpr size_t Scratch = 8; // u32 address of 64 bytes
constexpr size_t Record = 20; // u32 address of an entity record
constexpr size_t Flags16 = 28;
constexpr size_t Flags8 = 34;
constexpr size_t ScratchSize = 64;
} // namespace PickEntity
namespace ReplaceEntity {
constexpr size_t Record = 0;
constexpr size_t Matrix = 4; // used for type 27 only
} // namespace ReplaceEntity
namespace EnumerateEntities {
constexpr size_t MaskLow = 0;
constexpr size_t MaskHigh = 4;
constexpr size_t Callback = 8;
constexpr size_t Buffer = 12;
constexpr size_t Flags16 = 24;
} // namespace EnumerateEntities
namespace SetSelectionFilter {
constexpr size_t MaskLow = 0;
constexpr size_t MaskHigh = 4;
} // namespace SetSelectionFilter
namespace DeleteEntity {
constexpr size_t Handle = 0;
}
namespace ReadEntity {
constexpr size_t Handle = 0;
constexpr size_t Record = 4;
constexpr size_t Buffer = 8;
constexpr size_t BufferSize = 12; // u16
constexpr size_t Matrix = 14;     // right behind the u16
} // namespace ReadEntity
namespace GetDefaultAttributes {
constexpr size_t Type = 0;       // u16
constexpr size_t Attributes = 2; // u32 address
} // namespace GetDefaultAttributes
namespace GetDrawingFileName {
constexpr size_t Buffer = 0;
constexpr size_t BufferSize = 640;
} // namespace GetDrawingFileName
namespace RegisterCommandName {
constexpr size_t Name = 0;
}
namespace SelectEntities {
constexpr size_t Callback = 0;
constexpr size_t Buffer = 4;
constexpr size_t Output = 12;
constexpr size_t Flags16 = 16;
constexpr size_t Flags8 = 18;
} // namespace SelectEntities
namespace SaveDrawingAs {
constexpr size_t Name = 0;
constexpr size_t Mode = 4;
} // namespace SaveDrawingAs
namespace RunInteractive {
constexpr size_t Callback = 0;
constexpr size_t Argument = 4;
constexpr size_t Mode = 8; // u16
} // namespace RunInteractive
namespace ChooseColour {
constexpr size_t Index = 0; // u32 address of a u32 index (in/out)
constexpr size_t Rgb = 4;   // u32 address of a u32 RGB out
} // namespace ChooseColour
namespace EntityPointToWorld {
constexpr size_t Point = 0; // 2D point
constexpr size_t Matrix = 4;
constexpr size_t Out = 8; // 3D point
} // namespace EntityPointToWorld
namespace RebuildDisplay {
constexpr size_t Flags16 = 0;
}
namespace GetColourRgb {
constexpr size_t Index = 0; // u16
constexpr size_t Rgb = 2;   // u32 address of a u32
} // namespace GetColourRgb
namespace RegisterAppId {
constexpr size_t Name = 0;
}
namespace SetEntityAppData {
constexpr size_t Handle = 0;
constexpr size_t Record = 4;
} // namespace SetEntityAppData
namespace GetEntityAppData {
constexpr size_t Handle = 0;
constexpr size_t AppId = 4;  // u16
constexpr size_t Record = 6; // u32 right behind the u16
constexpr size_t Size = 10;  // u32: bytes of data the record has room for behind its header
} // namespace GetEntityAppData
namespace HighlightSet {     // CreateHighlightSet, DeleteHighlightSet, Add..., Remove...
constexpr size_t Set = 0;    // u32 address of the set handle
constexpr size_t Entity = 4; // u32 handle (add, remove)
} // namespace HighlightSet
namespace ShowHighlightSet {
constexpr size_t Set = 0;
constexpr size_t Colour = 4; // u16: colour index << 8
constexpr size_t On = 6;     // u16
} // namespace ShowHighlightSet
namespace HideSet {
constexpr size_t Set = 0;
constexpr size_t Hide = 4; // u16
} // namespace HideSet
namespace PickPoint {
constexpr size_t Point = 0;
constexpr size_t Mode = 4; // u16
} // namespace PickPoint
namespace GetCurrentView {
constexpr size_t Record = 0;
}
namespace BodyPointToWorld {
constexpr size_t Point = 0;
constexpr size_t BodyMatrix = 4;
constexpr size_t SecondMatrix = 8;
constexpr size_t Out = 12;
} // namespace BodyPointToWorld
namespace SetDynamicEntities {
constexpr size_t Handles = 0;
constexpr size_t Count = 4;
} // namespace SetDynamicEntities
namespace DrawEntityTransformed {
constexpr size_t Handle = 0;
constexpr size_t Matrix = 4;
constexpr size_t Mode = 8;
} // namespace DrawEntityTransformed
namespace RunDynamicLoop {
constexpr size_t Callback = 0;
constexpr size_t Argument = 4;
constexpr size_t Status = 8; // u32 address of a u32 the host writes
} // namespace RunDynamicLoop
namespace EndWorkViewCapture {
constexpr size_t Value = 0;
}
namespace GetBodyExtent {
constexpr size_t Data = 0;
constexpr size_t Matrix = 4;
constexpr size_t Corners = 8; // two 3D points
} // namespace GetBodyExtent
namespace CreateViewLayout {
constexpr size_t Name = 0;
constexpr size_t Flags8 = 12;
} // namespace CreateViewLayout
namespace CreateWorkView {
constexpr size_t Name = 0;
constexpr size_t ViewRecord = 4;
constexpr size_t Mode = 8;
constexpr size_t Rectangle = 12; // four doubles
} // namespace CreateWorkView
namespace SelectViewLayout {
constexpr size_t Name = 0;
}
namespace FindWorkView {
constexpr size_t Name = 0;
}
// Handle 0 with buffer 0 asks whether names are offered (answer 1). Otherwise the entity's name as
// the user sees it, cut to fit with its terminating zero; the answer is the bytes written with the
// zero, 0 for an unknown handle.
namespace GetEntityName {
constexpr size_t Handle = 0;     // u32
constexpr size_t Buffer = 4;     // u32 address
constexpr size_t BufferSize = 8; // u32, bytes
constexpr uint32_t Offered = 1;
} // namespace GetEntityName
namespace GetBodyTriangles {
constexpr size_t Handle = 0;
constexpr size_t First = 4;    // first triangle to give
constexpr size_t Capacity = 8; // triangles the buffer holds
constexpr size_t Buffer = 12;  // capacity x 9 doubles (corners x, y, z), or 0
constexpr size_t Info = 16;    // the info record, or 0
constexpr size_t InfoSize = 20;
constexpr size_t TriangleBytes = 72;
// The info record: what fits into InfoSize bytes is written.
constexpr size_t InfoTotal = 0;   // u32 triangles of the body
constexpr size_t InfoWritten = 4; // u32 triangles written into the buffer
constexpr size_t InfoPart = 8;    // u32 one value for the bodies that share a part's geometry
constexpr size_t InfoFlags = 12;  // u32 bit 0 = visible
constexpr size_t InfoDepth = 16;  // u32 sub-assemblies holding the body
constexpr size_t InfoPath = 20;   // u32 keys of up to InfoPathMost of them, outermost first
constexpr size_t InfoPathMost = 8;
constexpr size_t InfoBytes = InfoPath + 4 * InfoPathMost;
} // namespace GetBodyTriangles
} // namespace blk

// ---- the entity record (332 bytes) -------------------------------------------------------------

namespace rec {
constexpr size_t Size = 332;
constexpr size_t Type = 0;       // u16
constexpr size_t Attributes = 2; // 10 bytes
constexpr size_t AttributesSize = 10;
constexpr size_t Colour = 4;         // u8, inside the attributes
constexpr size_t Handle = 12;        // u32
constexpr size_t HostData = 16;      // 12 bytes of the host's own
constexpr size_t MatrixAddress = 28; // u32, set by the caller of ReplaceEntity (types other than 27)
constexpr size_t Data = 32;          // 300 bytes of type-specific data
constexpr size_t DataSize = Size - Data;

// Host data as this host fills it.
constexpr size_t HostSerial = 16; // u32 low word of the entity's serial number
constexpr size_t HostFlags = 20;  // u32 bit 0 = visible
constexpr size_t HostCount = 24;  // u32 vertex / point / triangle count, for inspection

// Line (3)
constexpr size_t LineX1 = 32, LineY1 = 40, LineX2 = 48, LineY2 = 56;
// Arc (5)
constexpr size_t ArcCx = 32, ArcCy = 40, ArcRadius = 48, ArcStart = 56, ArcEnd = 64;
// Polyline (22)
constexpr size_t PolyCount = 102;    // u16
constexpr size_t PolyVertices = 104; // u32 address of h, x, y triples
constexpr size_t PolyVertexSize = 24;
// 3D body (27): this host's own layout of the data area.
constexpr size_t BodyMagic = 32;  // u32 BodyMagicValue
constexpr size_t BodySerial = 36; // u32 serial of the body (survives replacement)
constexpr size_t BodyMin = 40;    // 3 doubles, local extent
constexpr size_t BodyMax = 64;    // 3 doubles
constexpr size_t BodyVertexCount = 88;
constexpr size_t BodyTriangleCount = 92;
constexpr uint32_t BodyMagicValue = 0x59444F42; // "BODY"
// Embedded file (32): the 144-byte data block.
constexpr size_t EmbeddedZero = 32;        // u16
constexpr size_t EmbeddedWorkingName = 34; // 14 bytes, NUL-terminated
constexpr size_t EmbeddedWorkingNameSize = 14;
constexpr size_t EmbeddedName = 48; // 128 bytes, NUL-terminated
constexpr size_t EmbeddedNameSize = 128;
// Every other flat type: this host's own point list.
constexpr size_t FlatCount = 32;  // u32
constexpr size_t FlatPoints = 36; // pairs of doubles
constexpr size_t FlatMaxPoints = 12;
constexpr size_t FlatText = 228; // NUL-terminated text (type 15)
constexpr size_t FlatTextSize = Size - FlatText;
static_assert(FlatPoints + FlatMaxPoints * 16 == FlatText);
static_assert(EmbeddedName + EmbeddedNameSize == Data + 144);
} // namespace rec

// Attribute record as GetDefaultAttributes fills it (12 bytes of room, 8 written).
namespace attr {
constexpr size_t Style = 0, Pen = 1, Colour = 2, Width = 3, Layer = 4, Group = 6;
constexpr size_t Written = 8;
constexpr size_t Room = 12;
} // namespace attr

// Matrix record: 16 doubles row by row, then a u32.
namespace mat {
constexpr size_t Size = 132;
constexpr size_t Trailer = 128;
constexpr size_t Element(int row, int col)
{
    return static_cast<size_t>(row * 4 + col) * 8;
}
} // namespace mat

// Element-ID style application-data record: a header in front of the data.
namespace appdata {
constexpr size_t AppId = 0;  // u16
constexpr size_t Zero = 2;   // u16
constexpr size_t Length = 4; // u32 bytes of data behind the header
constexpr size_t Data = 8;   // the first u32 of the data is the record's tag
constexpr uint32_t MaxLength = 4096;
} // namespace appdata

// View record of GetCurrentView (120 bytes): this host's camera.
namespace view {
constexpr size_t Size = 120;
constexpr size_t Eye = 0;                   // 3 doubles
constexpr size_t Target = 24;               // 3 doubles
constexpr size_t Up = 48;                   // 3 doubles
constexpr size_t Height = 72;               // double: visible height in drawing units
constexpr size_t Near = 80;                 // double
constexpr size_t Far = 88;                  // double
constexpr size_t Projection = 96;           // u32: 0 parallel, 1 perspective
constexpr size_t Magic = 100;               // u32 ViewMagicValue
constexpr uint32_t MagicValue = 0x57454956; // "VIEW"
} // namespace view

} // namespace ostrana
