/*
 * Binds a curve to a private copy of the host's record, its attributes and its placement.
 * Construction clears the record and fetches the default attributes; a derived class then fills
 * the geometry, and AddToDrawing sends all three to the host and keeps the handle it returns.
 */
#include "splinta/plugin/entities/ZorvEntity.h"

#include "splinta/plugin/HostOps.h"
#include "splinta/settings/ReadIni.h"

#include <cstring>

CZorvEntity::CZorvEntity(uint16_t type) : CMyEntity(type), _entity()
{
    // The cast limits the clearing to the record base; the curve's own members and virtual table
    // must survive. The type is stored afterwards because this would wipe it.
    std::memset(static_cast<_entity*>(this), 0, sizeof(_entity));
    std::memset(&m_attributeRecord, 0, sizeof(m_attributeRecord));
    GetDefaultAttributes(type, &m_attributeRecord);
    m_type = type;
}

CZorvEntity::~CZorvEntity() = default;

void CZorvEntity::ToWorld(const double* point, double* world) const
{
    EntityPointToWorld(point, &m_placement, world);
}

void CZorvEntity::ReadAttributes(CReadIni& reader, const char* section)
{
    AttributeRecord_t& a = m_attributeRecord;
    // The casts keep only the low bits: a value of 256 in an 8-bit attribute becomes 0.
    a.m_colour = static_cast<uint8_t>(reader.GetColour(section, "Colour", a.m_colour));
    a.m_layer = static_cast<uint16_t>(reader.GetInt(section, "layer", a.m_layer));
    a.m_group = static_cast<uint16_t>(reader.GetInt(section, "Group", a.m_group));
    a.m_width = static_cast<uint8_t>(reader.GetInt(section, "Width", a.m_width));
    a.m_pen = static_cast<uint8_t>(reader.GetInt(section, "Pen", a.m_pen));
    a.m_style = static_cast<uint8_t>(reader.GetInt(section, "Style", a.m_style));
}

uint32_t CZorvEntity::AddToDrawing(int colour)
{
    // The colour override lasts for this one call; the entity's own colour is put back whatever
    // the host answers.
    const uint8_t kept = m_attributeRecord.m_colour;
    if (colour != -1) {
        m_attributeRecord.m_colour = static_cast<uint8_t>(colour);
    }
    const uint32_t handle = AddEntity(m_type, &m_attributeRecord, GetData(), 0, &m_placement, 0);
    m_attributeRecord.m_colour = kept;
    // A failed add stores 0 as well, so any earlier handle is lost.
    m_handle = handle;
    return handle;
}

void* CZorvEntity::GetData()
{
    return m_data;
}

uint16_t CZorvEntity::GetType() const
{
    return m_type;
}

bool CZorvEntity::Reload()
{
    return true;
}
