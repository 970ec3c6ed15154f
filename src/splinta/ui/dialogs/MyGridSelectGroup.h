#pragma once
// CMyGridSelectGroup: the group parents of one axis by their group names on their group colours,
// row r standing for the axis's r-th group parent in entity order. A click selects a row (row
// marker), a double click on a name renames it in place (written into the entity at once), a
// double click on the side heading ends the owner dialog with OK.

#include "platform/gridkit/UGCtrl.h"
#include "splinta/ui/grids/GridColumnDef.h"

class CExplodeAxis;
class CExplodingEntity;

namespace fw {
class CDialog;
}

extern const GridColumnDef ParentGridColumns[1];

class CMyGridSelectGroup : public ug::CUGCtrl {
public:
    CMyGridSelectGroup();
    ~CMyGridSelectGroup() override;

    // One row per group parent of the axis; owner is the dialog a double click ends.
    void Fill(fw::CDialog* owner, CExplodeAxis* axis);
    // The row with the marker, -1 when nothing is selected.
    int SelectedRow() const { return m_selectedRow; }

    // The axis's group parent shown in that row, or null.
    static CExplodingEntity* GroupParentAt(CExplodeAxis& axis, int row);

    void OnSetup() override;
    void OnLClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;
    void OnDClicked(int col, long row, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;
    void OnSH_LClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                       bool processed) override;
    void OnSH_DClicked(int col, long row, const fw::CRect* rect, const fw::CPoint* point,
                       bool processed) override;
    bool OnEditFinish(int col, long row, const std::string& text, bool cancelled) override;
    bool OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override;

private:
    CExplodeAxis* m_axis = nullptr;
    fw::CDialog* m_owner = nullptr;
    int m_selectedRow = -1;
};
