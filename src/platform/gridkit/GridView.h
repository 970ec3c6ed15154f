// Inside the grid kit only: the toolkit window of a grid. It paints the cells, lays out the
// scroll bars, turns mouse and keys into the grid's hooks and runs the editor and the drop list.
#pragma once

#include "UGCtrl.h"

#include <QListWidget>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QScrollBar;

namespace ug {

class GridView : public QWidget {
public:
    GridView(CUGCtrl* grid, QWidget* parent);
    // Before the children (editor, list) go: nothing reaches the hooks from their destruction.
    ~GridView() override { m_grid = nullptr; }
    void Detach() { m_grid = nullptr; }

    void Relayout();
    int VScrollWidth() const;
    QRect CellRect(int col, long row) const;
    void ScrollIntoView(long row);

    // Hooks run directly: the caller stands inside a handler's error boundary.
    bool StartEdit();
    bool IsEditing() const { return !m_editor.isNull(); }
    // Ends an open edit as cancelled (the finish hook hears of it), before the rows change.
    void CancelEdit();
    void ApplyScrollModes();

    struct Hit {
        enum Area { None, Corner, TopHeading, SideHeading, Cell } area = None;
        int col = -1;
        long row = -1;
    };
    Hit HitTest(QPoint p) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    CUGCtrl::Data& D() const;
    int DataLeft() const;
    int DataTop() const;
    int DataRight() const;
    int DataBottom() const;
    int VisibleRows() const;
    QRect DropButtonRect(const QRect& cell) const;

    // A mouse position as the click hooks take it: what it hits, that cell's rectangle, the point.
    struct Click {
        Hit hit;
        fw::CRect rect;
        fw::CPoint point;
    };
    Click ClickAt(QPoint pos) const;
    // The right button's hooks, pressed or released (updn), on a cell or the top heading.
    void RightButton(const Click& click, int updn);

    void Press(QMouseEvent* e, bool dbl);
    void Release(QMouseEvent* e);
    void Key(QKeyEvent* e);
    // Tab and Shift+Tab: the next or previous cell, row by row; false at either end.
    bool MoveByTab(bool backwards);
    void Scrolled();
    void MoveCurrent(int col, long row);
    bool ToggleIfCheckBox(int col, long row);
    void FinishEdit(bool cancelled, int continueKey);
    void CloseEditor();
    void OpenDropList(int col, long row);
    void ChooseFromDropList(int index);
    int ResizeTarget(QPoint p, int* kind) const;

    CUGCtrl* m_grid;
    QScrollBar* m_vbar;
    QScrollBar* m_hbar;
    QPointer<QLineEdit> m_editor;
    // The same windows seen as plain objects: the event filter compares against these, because
    // casting a half-destroyed window back to its class is undefined.
    QPointer<QObject> m_editorObject;
    QPointer<QObject> m_dropListObject;
    int m_editCol = -1;
    long m_editRow = -1;
    bool m_finishing = false;
    bool m_pressSwallowed = false; // the editor kept the focus: the release goes nowhere either
    QPointer<QListWidget> m_dropList;
    int m_dropCol = -1;
    long m_dropRow = -1;
    // Column sizing by dragging a heading border.
    int m_sizing = 0; // 0 none, 1 column, 2 side heading, 3 top heading
    int m_sizingCol = -1;
    int m_sizingFrom = 0;
    int m_sizingStart = 0;
};

} // namespace ug
