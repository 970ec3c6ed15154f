#pragma once
// CMyGridAxes: the grid of the current variation's explode axes, one row per axis in the order of
// its set. The user sets kind, name, length and the active switch, adds, inserts and deletes axes,
// defines an axis's direction or centre and picks the path polyline of a "Polyline" axis. The
// current row is the current axis: it is highlighted in the drawing and its entities fill the
// entities grid. The axes are always reached through the owner's current variation, so the grid
// never holds on to a set of axes that a variation operation may have moved; the snapshot that
// "Save as new variation" needs is kept by CCurrentVariation.

#include "splinta/ui/grids/AxisGridColumns.h"
#include "splinta/ui/grids/UGCtrlEx.h"

#include <cstdint>
#include <string>
#include <vector>

class CExplodeAxis;
class CSetOfAxes;
class IGridOwner;

// Commands of the grid's popup menu.
enum AxisGridCommand : int {
    ID_AXIS_GEOMETRY = 4049,
    ID_AXIS_DELETE = 4050,
    ID_AXIS_INSERT = 4051,
    ID_AXIS_SELECT_POLYLINE = 4052,
    ID_AXIS_ASSIGN_PERCENTAGES = 4053,
    ID_AXIS_SORT = 4054,
    ID_AXIS_EXPLODE_AUTOMATICALLY = 4058,
};

// Polylines only (host type 22) for picking a path.
inline constexpr uint32_t kPolylineMaskLow = 0x00400000;
inline constexpr uint32_t kPolylineMaskHigh = 0;

class CMyGridAxes : public CUGCtrlEx {
public:
    explicit CMyGridAxes(IGridOwner& owner);

    // The current variation shown afresh: its rows filled, redrawn, row 0 current, column widths.
    // The owner calls DeselectAxis before a variation operation and this after it.
    void ShowVariation();
    // Row count = number of axes; every row set up from its axis.
    void FillAxesGrid();
    // Sets up one row; with an axis, shows its values.
    void InitAxisRow(int row, const CExplodeAxis* axis);
    // Makes row current without comparing with the present current row: marker, axis highlight,
    // and the entities grid shows the axis.
    void SelectAxisRow(int row);
    // Drops the current axis's highlight and the row markers; returns the current row, unchanged.
    int DeselectAxis();
    // Appends a new default axis and makes it current.
    void AppendAxis();
    // The owner's "Add entities" buttons: the user selects entities for the current axis (parentId
    // 0: plain entities, else members of that group parent); then modified and reconnected.
    void AddEntitiesToCurrentAxis(int32_t parentId, bool hideUsed);
    // Row of the current axis, -1 for none.
    int CurrentRow() const { return m_currentRow; }
    const std::vector<std::string>& KindNames() const { return m_kindNames; }

    // Kit hooks.
    void OnSetup() override;
    void OnRowChange(long oldRow, long newRow) override;
    void OnLClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;
    void OnRClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;
    void OnDClicked(int col, long row, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;
    void OnSH_LClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                       bool processed) override;
    bool OnCellTypeNotify(long typeId, int col, long row, long msg, long param) override;
    // Name and length edit (a locked length is read-only for the kit); during a run nothing does.
    bool OnEditStart(int col, long row) override;
    bool OnEditFinish(int col, long row, const std::string& text, bool cancelled) override;
    bool OnCommand(int id) override;

private:
    CSetOfAxes& Axes();
    bool IsAxisRow(int row);
    // Index of the display name (case ignored), -1 for none.
    int KindIndex(const std::string& text) const;
    void UpdateAxisRowColours(int row);
    void SideHeadingClick(int col, long row);
    // The check box of the row shows the stored state again (the kit toggles it before the hook).
    void ShowStoredCheck(long row);

    void DefineGeometry();
    void DeleteAxis();
    void InsertAxis();
    void SelectPolyline();

    IGridOwner& m_owner;
    int m_currentRow = -1;
    std::vector<std::string> m_kindNames;
    // Set while the grid changes its own row count (refilling, deleting a row).
    bool m_refilling = false;
};
