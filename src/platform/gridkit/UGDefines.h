// Numbers of the grid kit: cell types and their extended styles, notification codes, modes.
#pragma once

namespace ug {

// Cell types.
constexpr long UGCT_NORMAL = 0;   // text or number
constexpr long UGCT_DROPLIST = 1; // text chosen from the cell's label text, one choice per line
constexpr long UGCT_CHECKBOX = 2; // ticked when the cell's number is not 0
constexpr long UGCT_ARROW = 3;    // row marker for side-heading cells

// Extended styles.
constexpr long UGCT_CHECKBOXFLAT = 0x1000; // flat check box
constexpr long UGCT_ARROWRIGHT = 0x10;     // arrow pointing right

// Drop-list notifications (OnCellTypeNotify): list about to open, entry chosen (not yet in the
// cell; answering false drops the choice), entry written into the cell.
constexpr long UGCT_DROPLISTSTART = 100;
constexpr long UGCT_DROPLISTSELECT = 101;
constexpr long UGCT_DROPLISTPOSTSELECT = 103;

// Scroll modes.
constexpr int UG_SCROLLNORMAL = 0;   // the grid follows the thumb when it is released
constexpr int UG_SCROLLTRACKING = 1; // the grid follows the thumb while it is dragged

// Sections for OnHint.
constexpr int UG_GRID = 1;
constexpr int UG_TOPHEADING = 2;
constexpr int UG_SIDEHEADING = 3;

// Results of the grid operations.
constexpr int UG_SUCCESS = 0;
constexpr int UG_ERROR = 1;

// The button argument of the click hooks.
constexpr int UG_BUTTONDOWN = 1;
constexpr int UG_BUTTONUP = 0;

} // namespace ug
