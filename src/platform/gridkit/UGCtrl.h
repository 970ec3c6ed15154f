// The grid control that the module's grids derive from. It draws the cells, the top heading
// (row -1) and the side heading (column -1), scrolls, runs the in-cell editor, the drop list and
// the check box, and calls the virtual hooks below; a grid overrides the hooks it needs.
//
// Order of the hooks for the user's actions (all inside the framework's error boundary):
// - press on a cell: OnRowChange (when the row changes), the check box toggles (check-box cell,
//   not read-only), OnLClicked(down); release: OnLClicked(up); on a drop-list cell's button the
//   list then opens (OnCellTypeNotify 100), and a choice gives 101, the text in the cell, 103;
// - double click: OnLClicked(down), OnLClicked(up), [toggle,] OnDClicked, OnLClicked(up);
// - right press / release on a cell: OnRClicked(down) / OnRClicked(up) (the current cell stays);
// - side heading: OnRowChange, OnSH_LClicked, and OnSH_DClicked on a double click;
// - top heading: OnTH_LClicked / OnTH_RClicked;
// - outside the rows: the cell hooks with row -1 (and column -1 right of the columns);
// - StartEdit: OnEditStart; Enter or Tab or leaving the editor: OnEditFinish(cancelled false),
//   and the editor stays open while it answers false; Escape: OnEditFinish(cancelled true), the
//   editor closes and the cell keeps its text whatever it answers; after a finished Enter or Tab
//   OnEditContinue decides whether editing moves on. Scrolling ends an edit as leaving it does.
// - F2 or Enter on the current cell: StartEdit; a character typed on a text or number cell:
//   StartEdit, and the editor then holds that character;
// - arrow keys, and Tab and Shift+Tab (cell by cell, row by row; from the last cell the focus
//   moves on), move the current cell (OnRowChange on another row); so does a change of the row
//   count that leaves the current row outside the rows.
// A user's action is one handler inside the framework's error boundary: an error in one hook
// abandons the hooks after it. Operations the grid's own code calls (SetNumberRows, GotoCell, ...)
// run their hooks directly, so an error there reaches that code's caller.
#pragma once

#include "UGCell.h"
#include "UGDefines.h"

#include "platform/framework/Wnd.h"

#include <memory>
#include <string>

namespace ug {

class GridView;

class CUGCtrl : public fw::CWnd {
public:
    CUGCtrl();
    ~CUGCtrl() override;

    // Creates the grid window as a child of `parent` (pixels, parent's client coordinates).
    bool CreateGrid(const fw::CRect& rect, fw::CWnd* parent, int id);
    // Takes the place and size of a dialog's placeholder control (which goes away) and its id.
    bool AttachGrid(fw::CWnd* dialog, int placeholderId);

    // Layout.
    int SetNumberCols(int count);
    int GetNumberCols() const;
    int SetNumberRows(long count);
    long GetNumberRows() const;
    int InsertRow(long row); // before `row`; row == count appends
    int AppendRow();
    int DeleteRow(long row);
    int SetColWidth(int col, int width); // col -1: the side heading
    int GetColWidth(int col) const;
    int SetDefColWidth(int width); // for columns created from now on
    int SetDefRowHeight(int height);
    int GetRowHeight() const;
    int SetSH_Width(int width);
    int GetSH_Width() const;
    int SetTH_Height(int height);
    int GetTH_Height() const;
    // Scroll bars, their tracking mode and the vertical one's current width (0 while hidden).
    int SetVScrollMode(int mode);
    int SetHScrollMode(int mode);
    int GetVS_Width() const;
    void AdjustComponentSizes();
    // Dragging the heading borders to size columns and headings.
    int SetUserSizingMode(bool allow);
    int EnableHints(bool enable);

    void RedrawAll();
    void RedrawRow(long row);
    void RedrawCell(int col, long row);

    // The current cell (the kit's cursor), -1 while there is none.
    int GetCurrentCol() const;
    long GetCurrentRow() const;
    int GotoCell(int col, long row);
    int GotoRow(long row);
    // In-cell editing of the current cell; UG_ERROR for a read-only or absent cell.
    int StartEdit();
    bool IsEditing() const;
    // Ends an open edit as Escape does (OnEditFinish with cancelled true). Changing the number of
    // rows or columns, inserting or deleting a row does this first.
    void CancelEdit();

    // Cells: columns -1..cols-1, rows -1..rows-1 (row -1 is the top heading, column -1 the side
    // heading). Anything else answers UG_ERROR and changes nothing.
    int GetCell(int col, long row, CUGCell* cell) const;
    int SetCell(int col, long row, const CUGCell* cell);
    int QuickSetText(int col, long row, const std::string& text);
    std::string QuickGetText(int col, long row) const;
    int QuickSetNumber(int col, long row, double value);
    double QuickGetNumber(int col, long row) const;
    int QuickSetBool(int col, long row, bool ticked);
    bool QuickGetBool(int col, long row) const;
    int QuickSetBackColor(int col, long row, fw::COLORREF colour);
    int QuickSetCellType(int col, long row, long type);
    int QuickSetCellTypeEx(int col, long row, long style);
    int QuickSetReadOnly(int col, long row, bool readOnly);
    int QuickSetLabelText(int col, long row, const std::string& choices);

    // Hooks.
    virtual void OnSetup();
    virtual bool OnCanSizeCol(int col);
    virtual bool OnCanSizeTopHdg();
    virtual bool OnCanSizeSideHdg();
    virtual void OnRowChange(long oldRow, long newRow);
    virtual void OnColChange(int oldCol, int newCol);
    // updn: UG_BUTTONDOWN or UG_BUTTONUP; rect: the cell; point: grid client coordinates;
    // processed: the cell type acted on the click already (a check box toggled).
    virtual void OnLClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                            bool processed);
    virtual void OnRClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                            bool processed);
    virtual void OnDClicked(int col, long row, const fw::CRect* rect, const fw::CPoint* point,
                            bool processed);
    virtual void OnTH_LClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                               bool processed);
    virtual void OnTH_RClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                               bool processed);
    virtual void OnSH_LClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                               bool processed);
    virtual void OnSH_DClicked(int col, long row, const fw::CRect* rect, const fw::CPoint* point,
                               bool processed);
    // True lets the edit begin.
    virtual bool OnEditStart(int col, long row);
    // True ends the edit (the text goes into the cell unless cancelled); false keeps it open.
    virtual bool OnEditFinish(int col, long row, const std::string& text, bool cancelled);
    // True moves editing on to (*newCol, *newRow).
    virtual bool OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow);
    // True shows *text as the hint of the cell under the mouse.
    virtual bool OnHint(int col, long row, int section, std::string* text);
    virtual bool OnCellTypeNotify(long typeId, int col, long row, long msg, long param);

    struct Data; // what the grid stores; opaque outside the kit

private:
    friend class GridView;
    std::unique_ptr<Data> m_data;
    GridView* View() const;
};

} // namespace ug
