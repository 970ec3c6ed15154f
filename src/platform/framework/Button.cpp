/*
 * Reads and sets the tick of a button through its toolkit widget; without a checkable widget it
 * reads 0 and SetCheck does nothing.
 */
#include "Button.h"

#include "WndImpl.h"

#include <QAbstractButton>

namespace fw {

int CButton::GetCheck() const
{
    auto* b = qobject_cast<QAbstractButton*>(WidgetOf(this));
    return b && b->isCheckable() && b->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int check)
{
    if (auto* b = qobject_cast<QAbstractButton*>(WidgetOf(this)); b && b->isCheckable())
        b->setChecked(check != 0);
}

} // namespace fw
