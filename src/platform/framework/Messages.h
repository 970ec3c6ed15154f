// Codes that handlers receive: scroll codes of the slider, combo-box notifications, show commands.
#pragma once

namespace fw {

// OnHScroll codes. Dragging the thumb gives TB_THUMBTRACK for every move, then TB_THUMBPOSITION
// on release, then TB_ENDTRACK; keys and clicks beside the thumb give a line or page code (or
// TB_TOP / TB_BOTTOM), then TB_ENDTRACK when the key or button is released.
constexpr unsigned TB_LINEUP = 0;
constexpr unsigned TB_LINEDOWN = 1;
constexpr unsigned TB_PAGEUP = 2;
constexpr unsigned TB_PAGEDOWN = 3;
constexpr unsigned TB_THUMBPOSITION = 4;
constexpr unsigned TB_THUMBTRACK = 5;
constexpr unsigned TB_TOP = 6;
constexpr unsigned TB_BOTTOM = 7;
constexpr unsigned TB_ENDTRACK = 8;

// OnComboNotify codes.
constexpr unsigned CBN_SELCHANGE = 1;  // the user chose another entry
constexpr unsigned CBN_SETFOCUS = 3;   // the box got the keyboard focus (not back from its list)
constexpr unsigned CBN_KILLFOCUS = 4;  // the box lost the keyboard focus
constexpr unsigned CBN_EDITCHANGE = 5; // the user changed the edit field (after it is shown)
constexpr unsigned CBN_EDITUPDATE = 6; // the user changed the edit field (before it is shown)
constexpr unsigned CBN_DROPDOWN = 7;   // the list is about to open

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Check states.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

} // namespace fw
