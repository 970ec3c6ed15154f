#pragma once
// CMyGridEntities: the grid of the current axis's exploding entities, one row per entity in the
// axis's order. The user edits percentages (or target positions on a "Fixed" axis), the "Dyn" and
// "En" switches and the groups here; the selected row is the current entity, which is highlighted
// in the drawing. The grid owns no model data: the current axis is the axes grid's current row in
// the owner's current variation. While an animation run is in progress a click only stops the run.

#include "splinta/ui/grids/EntityGridColumns.h"
#include "splinta/ui/grids/UGCtrlEx.h"

#include <cstdint>
#include <string>

class CExplodeAxis;
class IGridOwner;

// Commands of the grid's popup menus.
enum EntityGridCommand : int {
    ID_ENTITY_DELETE = 4050,
    ID_ENTITY_GEOMETRY = 4051,
    ID_ENTITY_SET_PARENT = 4052,
    ID_ENTITY_ADD_TO_GROUP = 4053,
    ID_ENTITY_REMOVE_FROM_GROUP = 4054,
    ID_ENTITY_NOT_PARENT = 4055,
    ID_ENTITY_ASSIGN_PERCENTAGES = 4056,
    ID_ENTITY_SORT = 4057,
};

class CMyGridEntities : public CUGCtrlEx {
public:
    explicit CMyGridEntities(IGridOwner& owner);

    // Fills the grid from the axis; row 0 (if any) becomes current.
    void ShowAxisEntities(CExplodeAxis& axis);
    // Highlights the current row's entity again (after the colour options changed).
    void HighlightCurrentEntity();
    // Every row's side heading back to the plain cell type.
    void ClearAllRowMarkers();
    // The row of the current entity, -1 for none.
    int CurrentRow() const { return m_currentRow; }
    // Whether the grid has the read-only Name column (the host tells entity names).
    bool ShowsNames() const;
    // Forgets the current entity without touching the grid (the axes grid empties this grid next).
    void ForgetCurrentRow() { m_currentRow = -1; }
    // Command 4056 "Automatically assign percentages" on the current axis (also the axes grid's).
    void AssignPercentagesCommand();
    // Command 4057 "Sort elements by percentages".
    void SortCommand();

    // Kit hooks.
    void OnSetup() override;
    void OnRowChange(long oldRow, long newRow) override;
    void OnLClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;
    void OnRClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;
    void OnDClicked(int col, long row, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;
    void OnTH_LClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                       bool processed) override;
    void OnTH_RClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                       bool processed) override;
    void OnSH_LClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                       bool processed) override;
    // Only the percentage of a free 3D body on an axis that is not "Fixed" edits in the cell.
    bool OnEditStart(int col, long row) override;
    bool OnEditFinish(int col, long row, const std::string& text, bool cancelled) override;
    bool OnCommand(int id) override;

private:
    // The axis at the axes grid's current row; null while no axis is current.
    CExplodeAxis* CurrentAxisOrNull();
    CExplodeAxis& CurrentAxis();
    bool IsEntityRow(int row);

    void InitEntityRow(int row);
    void UpdateValueCell(int row, const CExplodeAxis& axis);
    void UpdateRowColours(int row, const CExplodeAxis& axis);
    void UpdateNameCell(int row, const CExplodeAxis& axis);
    void ReleaseGroupMembers(CExplodeAxis& axis, int32_t parentId);
    void SideHeadingClick(int col, long row);
    // The check boxes of the row show the stored states again (the kit toggles before the hook).
    void ShowStoredChecks(long row);

    void DeleteEntity();
    void SetAsGroupParent();
    void AddToGroup();
    void RemoveFromGroup();
    void SetAsNotGroupParent();

    IGridOwner& m_owner;
    int m_currentRow = -1;
};
