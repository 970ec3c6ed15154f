// The explode data format: the Write and Read members of every model class, in one place, so that
// the whole stream reads top to bottom here.
//
//   "Quendal Explosion" "Version" int 3, int V, V x (string name, axes block)
//   axes block:   int A, A x ("Axis" int 9, name, x, y, z, length, active, kind, path ID, standard,
//                 entities block)
//   entities:     "Entities" int E, E x ("Entity" int 11, element ID, percentage, target x, y, z,
//                 dynamic, enabled, group parent, group name, group colour, parent ID)
//
// Version 2 (read only) has no variation layer: one axes block follows the version. Axis records
// with 7 or 8 fields lack the path ID and the standard flag, which then keep their defaults.
//
// A count is checked against what the rest of the stream could hold before anything is made from
// it, so damaged data are reported like every other read error instead of allocating.

#include "platform/framework/MessageBox.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/model/ExplodingEntity.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/model/SetOfExplodingEntities.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/model/Variant.h"
#include "splinta/persistence/KeywordStream.h"
#include "splinta/persistence/MyException.h"
#include "splinta/settings/AppSettings.h"

#include <cstdint>

namespace {

constexpr int32_t kFormatVersion = 3;
constexpr int32_t kOldFormatVersion = 2;
constexpr int32_t kAxisFieldCount = 9;
constexpr int32_t kEntityFieldCount = 11;

// The smallest each element can be in the stream: a string record takes 8 bytes plus 2 per
// character, an int or bool 4, a real 8.
constexpr int64_t StringBytes(int64_t characters)
{
    return 8 + 2 * characters;
}
constexpr int64_t kMinEntityBytes = StringBytes(6) + 4 + 4 + 4 * 8 + 3 * 4 + StringBytes(0) + 4 + 4;
constexpr int64_t kMinEntitiesBlockBytes = StringBytes(8) + 4;
constexpr int64_t kMinAxisBytes =
    StringBytes(4) + 4 + StringBytes(0) + 4 * 8 + 4 + 4 + kMinEntitiesBlockBytes;
constexpr int64_t kMinAxesBlockBytes = 4;
constexpr int64_t kMinVariantBytes = StringBytes(0) + kMinAxesBlockBytes;
static_assert(kMinEntityBytes == 88 && kMinAxisBytes == 96);

int64_t RemainingBytes(FileStream_t& stream)
{
    int64_t length = 0;
    if (stream.m_memory != nullptr)
        length = static_cast<int64_t>(stream.m_memory->size());
    else
        length = FileLength(stream.m_file);
    return length - StreamTell(stream);
}

// A count of elements that each take at least minBytes of the stream.
int32_t ReadCount(FileStream_t& stream, int64_t minBytes)
{
    const int32_t count = ReadStreamInt(stream);
    if (count < 0 || count > RemainingBytes(stream) / minBytes)
        throw CMyException(Translate("Invalid count in explode data"));
    return count;
}

} // namespace

// ---- entity record ----

void CExplodingEntity::Write(FileStream_t& stream) const
{
    WriteStreamString(stream, "Entity");
    WriteStreamInt(stream, kEntityFieldCount);
    WriteStreamInt(stream, ElementId());
    WriteStreamReal(stream, m_percentage);
    WriteStreamReal(stream, m_targetPos.m_x);
    WriteStreamReal(stream, m_targetPos.m_y);
    WriteStreamReal(stream, m_targetPos.m_z);
    WriteStreamBool(stream, m_dynamic);
    WriteStreamBool(stream, m_enabled);
    WriteStreamBool(stream, m_groupParent);
    WriteStreamString(stream, m_groupName);
    WriteStreamInt(stream, static_cast<int32_t>(m_groupColour));
    WriteStreamInt(stream, m_parentId);
}

void CExplodingEntity::Read(FileStream_t& stream)
{
    ExpectKeyword(stream, "Entity");
    if (ReadStreamInt(stream) != kEntityFieldCount)
        throw CMyException(Translate("Invalid entity data"));
    SetElementId(ReadStreamInt(stream));
    m_percentage = ReadStreamReal(stream);
    m_targetPos.m_x = ReadStreamReal(stream);
    m_targetPos.m_y = ReadStreamReal(stream);
    m_targetPos.m_z = ReadStreamReal(stream);
    m_dynamic = ReadStreamBool(stream);
    m_enabled = ReadStreamBool(stream);
    m_groupParent = ReadStreamBool(stream);
    m_groupName = ReadStreamString(stream);
    m_groupColour = static_cast<uint32_t>(ReadStreamInt(stream));
    m_parentId = ReadStreamInt(stream);
}

// ---- entities block ----

void CSetOfExplodingEntities::Write(FileStream_t& stream) const
{
    WriteStreamString(stream, "Entities");
    WriteStreamInt(stream, GetSize());
    for (const CExplodingEntity& entity : *this)
        entity.Write(stream);
}

void CSetOfExplodingEntities::Read(FileStream_t& stream)
{
    ExpectKeyword(stream, "Entities");
    SetSize(ReadCount(stream, kMinEntityBytes));
    for (CExplodingEntity& entity : *this)
        entity.Read(stream);
}

// ---- axis record ----

void CExplodeAxis::Write(FileStream_t& stream) const
{
    WriteStreamString(stream, "Axis");
    WriteStreamInt(stream, kAxisFieldCount);
    WriteStreamString(stream, m_name);
    WriteStreamReal(stream, m_vector.m_x);
    WriteStreamReal(stream, m_vector.m_y);
    WriteStreamReal(stream, m_vector.m_z);
    WriteStreamReal(stream, m_length);
    WriteStreamBool(stream, m_active);
    WriteStreamInt(stream, m_kind);
    WriteStreamInt(stream, m_pathId);
    WriteStreamBool(stream, m_standard);
    m_entities.Write(stream);
}

void CExplodeAxis::Read(FileStream_t& stream)
{
    ExpectKeyword(stream, "Axis");
    const int32_t fields = ReadStreamInt(stream);
    if (fields < 7 || fields > 9)
        throw CMyException("Invalid explode data");
    m_name = ReadStreamString(stream);
    m_vector.m_x = ReadStreamReal(stream);
    m_vector.m_y = ReadStreamReal(stream);
    m_vector.m_z = ReadStreamReal(stream);
    m_length = ReadStreamReal(stream);
    m_active = ReadStreamBool(stream);
    m_kind = ReadStreamInt(stream);
    if (fields >= 8)
        m_pathId = ReadStreamInt(stream);
    if (fields >= 9 && ReadStreamBool(stream))
        m_standard = true;
    m_entities.Read(stream);
}

// ---- axes block ----

void CSetOfAxes::Write(FileStream_t& stream) const
{
    WriteStreamInt(stream, GetSize());
    for (const CExplodeAxis& axis : *this)
        axis.Write(stream);
}

void CSetOfAxes::Read(FileStream_t& stream)
{
    const int32_t count = ReadCount(stream, kMinAxisBytes);
    // Every axis, and its entity set, starts from the defaults of a new one.
    RemoveAll();
    SetSize(count);
    for (CExplodeAxis& axis : *this)
        axis.Read(stream);
    AfterLoad();
}

// ---- variation block ----

void CVariant::Write(FileStream_t& stream) const
{
    WriteStreamString(stream, m_name);
    m_axes.Write(stream);
}

void CVariant::Read(FileStream_t& stream, int version)
{
    if (version == kOldFormatVersion)
        m_name = kDefaultVariantName;
    else
        m_name = ReadStreamString(stream);
    m_axes.Read(stream);
}

// ---- whole stream ----

void CSetOfVariants::Write(FileStream_t& stream) const
{
    WriteStreamString(stream, "Quendal Explosion");
    WriteStreamString(stream, "Version");
    WriteStreamInt(stream, kFormatVersion);
    WriteStreamInt(stream, GetSize());
    for (const CVariant& variant : *this)
        variant.Write(stream);
}

bool CSetOfVariants::Read(FileStream_t& stream)
{
    try {
        ExpectKeyword(stream, "Quendal Explosion");
        ExpectKeyword(stream, "Version");
        const int32_t version = ReadStreamInt(stream);
        if (version == kOldFormatVersion) {
            SetSize(1);
            (*this)[0].Read(stream, kOldFormatVersion);
        } else if (version == kFormatVersion) {
            SetSize(ReadCount(stream, kMinVariantBytes));
            for (CVariant& variant : *this)
                variant.Read(stream, kFormatVersion);
        } else {
            throw CMyException("Invalid file version");
        }
    } catch (const CMyException& error) {
        // What was read before the error stays; the modified flag stays as it was.
        fw::AfxMessageBox("Error reading file: " + error.Message(), fw::MB_OK);
        return false;
    }
    SetModified(false);
    return true;
}
