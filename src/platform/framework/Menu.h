// Popup menus: items with command ids, shown at a point in screen coordinates. The chosen item's
// command reaches the owner's OnCommand after the menu has closed (or, with TPM_RETURNCMD, is
// returned instead). With a TestResponder installed the menu is recorded and answered from it.
#pragma once

#include <string>
#include <vector>

namespace fw {

class CWnd;

constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_DISABLED = 0x0002;
constexpr unsigned MF_CHECKED = 0x0008;
constexpr unsigned MF_SEPARATOR = 0x0800;

constexpr unsigned TPM_LEFTALIGN = 0x0000;
constexpr unsigned TPM_RIGHTBUTTON = 0x0002;
constexpr unsigned TPM_RETURNCMD = 0x0100;

class CMenu {
public:
    CMenu() = default;
    ~CMenu() = default;

    bool CreatePopupMenu();
    // Text is Windows-1252.
    bool AppendMenu(unsigned flags, int id = 0, const std::string& text = {});
    int GetMenuItemCount() const { return int(m_items.size()); }
    // True (or the id, with TPM_RETURNCMD) when an item was chosen. An empty menu shows nothing.
    int TrackPopupMenu(unsigned flags, int x, int y, CWnd* owner);
    bool DestroyMenu();

private:
    struct Item {
        unsigned flags;
        int id;
        std::string text;
    };
    bool m_created = false;
    std::vector<Item> m_items;
};

} // namespace fw
