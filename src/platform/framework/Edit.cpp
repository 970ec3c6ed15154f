/*
 * Each operation looks up the widget behind the edit field and picks the toolkit calls by its
 * actual class.
 */
#include "Edit.h"

#include "WndImpl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QTextEdit>

#include <algorithm>

namespace fw {

bool CEdit::IsReadOnly() const
{
    QWidget* w = WidgetOf(this);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->isReadOnly();
    if (auto* m = qobject_cast<QTextEdit*>(w))
        return m->isReadOnly();
    return false;
}

void SetEditReadOnly(QWidget* w, bool readOnly)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(readOnly);
    else if (auto* m = qobject_cast<QTextEdit*>(w))
        m->setReadOnly(readOnly);
    else
        return;
    // Starting from the widget's own palette keeps its other colours; taking Base from the
    // application palette lets a return to writable restore the standard field colour.
    QPalette p = w->palette();
    const QPalette standard = QApplication::palette(w);
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Base,
                   readOnly ? standard.color(group, QPalette::Window)
                            : standard.color(group, QPalette::Base));
    w->setPalette(p);
}

void CEdit::SetReadOnly(bool readOnly)
{
    SetEditReadOnly(WidgetOf(this), readOnly);
}

void CEdit::SetSel(int start, int end)
{
    if (auto* e = qobject_cast<QLineEdit*>(WidgetOf(this))) {
        int len = e->text().size();
        // A negative end becomes the text length, and start is clamped to 0..to. With 5
        // characters, (3, 99) selects two and (4, 2) none.
        int to = end < 0 ? len : std::min(end, len);
        int from = std::clamp(start, 0, to);
        e->setSelection(from, to - from);
    }
}

} // namespace fw
