/*
 * Fills an exploding entity from a drawing record, in full when newly selected and only type and
 * reference point on reconnection.
 */
#include "splinta/model/ExplodingEntity.h"

#include "splinta/model/AcceptedTypes.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/entities/BodyCorners.h"
#include "splinta/plugin/entities/EntityRecord.h"

bool CExplodingEntity::InitFromRecord(const _entity& record)
{
    m_handle = 0; // ReconnectToDrawing fills it in
    if (!IsAcceptedType(record.m_type))
        return false;
    TakeTypeAndRefPoint(record);
    // Comes after the type check, so a refused entity gets no element ID attached.
    SetElementId(static_cast<int32_t>(GetOrCreateElementId(record.m_handle)));
    return true;
}

void CExplodingEntity::TakeTypeAndRefPoint(const _entity& record)
{
    m_entityType = record.m_type;
    CVector3D corners[2];
    // Without corners the previous reference point stays; corners (0, 0, 0) and (10, 4, 2) give
    // (5, 2, 1).
    if (m_entityType == kBodyType && GetBodyCorners(record.m_data, corners)) {
        m_refPoint.SetXYZ((corners[0].m_x + corners[1].m_x) * 0.5, (corners[0].m_y + corners[1].m_y) * 0.5,
                          (corners[0].m_z + corners[1].m_z) * 0.5);
    }
}
