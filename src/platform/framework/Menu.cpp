/*
 * Collects menu items in a vector and builds a real QMenu from them only while the menu is being
 * tracked. The choice comes from the installed TestResponder or from the user, and both then take
 * the same path: returned to the caller or posted to the owner.
 */
#include "Menu.h"

#include "QtText.h"
#include "TestResponder.h"
#include "WndImpl.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace fw {

bool CMenu::CreatePopupMenu()
{
    m_items.clear();
    m_created = true;
    return true;
}

bool CMenu::AppendMenu(unsigned flags, int id, const std::string& text)
{
    // Items are accepted only between CreatePopupMenu and DestroyMenu.
    if (!m_created)
        return false;
    m_items.push_back({flags, id, text});
    return true;
}

bool CMenu::DestroyMenu()
{
    bool was = m_created;
    m_items.clear();
    m_created = false;
    return was;
}

int CMenu::TrackPopupMenu(unsigned flags, int x, int y, CWnd* owner)
{
    if (!m_created || m_items.empty())
        return 0;
    // Stays empty when the menu is dismissed, or when there is neither a responder nor a GUI
    // application.
    std::optional<int> chosen;
    if (TestResponder* r = TestResponder::Current()) {
        TestResponder::Menu shown;
        for (const Item& i : m_items)
            if (!(i.flags & MF_SEPARATOR))
                shown.emplace_back(i.id, i.text);
        chosen = r->AnswerMenu(shown);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMenu menu(WidgetOf(owner));
        for (const Item& i : m_items) {
            if (i.flags & MF_SEPARATOR) {
                menu.addSeparator();
                continue;
            }
            QAction* a = menu.addAction(ToQString(i.text));
            a->setData(i.id);
            a->setEnabled(!(i.flags & (MF_GRAYED | MF_DISABLED)));
            if (i.flags & MF_CHECKED) {
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
        // exec() blocks until the menu closes and gives null if nothing was picked.
        if (QAction* a = menu.exec(QPoint(x, y)))
            chosen = a->data().toInt();
    }
    if (!chosen)
        return 0;
    if (flags & TPM_RETURNCMD)
        return *chosen;
    // Posted rather than called, so OnCommand runs from the event loop after this method has
    // returned.
    if (owner)
        owner->PostCommand(*chosen);
    return 1;
}

} // namespace fw
