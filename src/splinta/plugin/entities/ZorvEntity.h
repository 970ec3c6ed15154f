#pragma once
// CZorvEntity: a CMyEntity over its own copy of a host entity record, with the attribute record a new
// entity of its type gets and a placement (entity plane -> world). Construction asks the host for the
// default attributes (one gate call); copies make none. Nothing of the host's is released on
// destruction: the record is the module's own copy.

#include "splinta/geometry/MatrixRecord.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "splinta/plugin/entities/MyEntity.h"

class CReadIni;

class CZorvEntity : public CMyEntity, private _entity {
public:
    explicit CZorvEntity(uint16_t type);
    CZorvEntity(const CZorvEntity&) = default;
    CZorvEntity& operator=(const CZorvEntity&) = default;
    ~CZorvEntity() override;

    // EntityPointToWorld with the placement.
    void ToWorld(const double* point, double* world) const override; // 5

    // Each attribute from the section's keys "Colour", "layer", "Group", "Width", "Pen", "Style",
    // the current value as default.
    virtual void ReadAttributes(CReadIni& reader, const char* section); // 13
    // AddEntity with this record's data and placement; colour -1 keeps the attribute colour. The new
    // handle (0 = not created) becomes the record's handle and is returned.
    virtual uint32_t AddToDrawing(int colour); // 14
    // The record's type-specific data (record offset 32).
    virtual void* GetData();          // 15
    virtual uint16_t GetType() const; // 16
    // Brings the copy up to date with the drawing; true when there is nothing to reload.
    virtual bool Reload(); // 17

    // The record itself, for ReadEntity, ReplaceEntity and the like.
    _entity* Record() { return this; }
    const _entity* Record() const { return this; }
    AttributeRecord_t& Attributes() { return m_attributeRecord; }
    const AttributeRecord_t& Attributes() const { return m_attributeRecord; }
    MatrixRecord_t& Placement() { return m_placement; }
    const MatrixRecord_t& Placement() const { return m_placement; }
    uint32_t GetHandle() const { return Record()->m_handle; }
    void SetHandle(uint32_t handle) { Record()->m_handle = handle; }

protected:
    AttributeRecord_t m_attributeRecord;
    MatrixRecord_t m_placement;
};
