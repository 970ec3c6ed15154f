/*
 * Carries the list calls of a combo box over to its QComboBox, which holds the entries and the
 * selection; no copy is kept here. Calls that change the box block its signals meanwhile. Without
 * a toolkit widget a call gives 0, CB_ERR or an empty string, or does nothing.
 */
#include "ComboBox.h"

#include "DialogTemplate.h"
#include "QtText.h"
#include "WndImpl.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace fw {
namespace {
QComboBox* Box(const CWnd* w)
{
    return qobject_cast<QComboBox*>(WidgetOf(w));
}
} // namespace

int CComboBox::GetCount() const
{
    QComboBox* b = Box(this);
    return b ? b->count() : 0;
}

int CComboBox::AddString(const std::string& text)
{
    QComboBox* b = Box(this);
    if (!b)
        return CB_ERR;
    QSignalBlocker quiet(b);
    QString t = ToQString(text);
    int at = b->count();
    if (b->property("fwSorted").toBool()) {
        at = 0;
        // Moves past equal entries too, so a duplicate lands after those already there: adding "b"
        // to "A", "B", "C" returns 2.
        while (at < b->count() && QString::compare(b->itemText(at), t, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    // Inserting into an empty QComboBox selects the new entry and overwrites the edit field, so
    // the typed text is put back afterwards.
    QString edit = b->currentText();
    b->insertItem(at, t);
    if (b->isEditable())
        b->setEditText(edit);
    return at;
}

int CComboBox::InsertString(int index, const std::string& text)
{
    QComboBox* b = Box(this);
    if (!b || index > b->count())
        return CB_ERR;
    QSignalBlocker quiet(b);
    // A negative index appends; one equal to the count does too, and a larger one was refused
    // above.
    int at = index < 0 ? b->count() : index;
    QString edit = b->currentText();
    b->insertItem(at, ToQString(text));
    if (b->isEditable())
        b->setEditText(edit);
    return at;
}

int CComboBox::DeleteString(int index)
{
    QComboBox* b = Box(this);
    if (!b || index < 0 || index >= b->count())
        return CB_ERR;
    QSignalBlocker quiet(b);
    b->removeItem(index);
    return b->count();
}

void CComboBox::ResetContent()
{
    if (QComboBox* b = Box(this)) {
        QSignalBlocker quiet(b);
        b->clear();
        if (b->isEditable())
            b->clearEditText();
    }
}

int CComboBox::GetCurSel() const
{
    QComboBox* b = Box(this);
    return b ? b->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    QComboBox* b = Box(this);
    if (!b)
        return CB_ERR;
    QSignalBlocker quiet(b);
    if (index < 0 || index >= b->count()) {
        b->setCurrentIndex(-1);
        if (b->isEditable())
            b->clearEditText();
        return CB_ERR;
    }
    b->setCurrentIndex(index);
    return index;
}

std::string CComboBox::GetLBText(int index) const
{
    QComboBox* b = Box(this);
    return b && index >= 0 && index < b->count() ? FromQString(b->itemText(index)) : std::string();
}

} // namespace fw
