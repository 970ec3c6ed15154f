// Dialog templates: a table per dialog with every control's id, kind, rectangle in dialog units,
// text and style, as the resource editor would have written it. Dialog units are those of
// "MS Shell Dlg" 8: one unit is 1.5 pixels across and 1.625 pixels down at 96 dpi.
#pragma once

#include "Rect.h"

#include <vector>

namespace fw {

enum class ControlKind {
    PushButton,
    DefPushButton, // the dialog's default button (Enter presses it)
    CheckBox,      // auto check box: a click toggles it, then OnCommand(id)
    Static,        // text, aligned by the style (left unless StyleCenter or StyleRight)
    GroupBox,
    Edit,        // single line unless StyleMultiLine
    ComboBox,    // drop-down list with an edit field; the height is that of the open list
    Slider,      // horizontal, range 0..100
    Placeholder, // shows nothing; a grid takes its place and size
};

// Control styles (combine with |). Some only say what every control of the kind looks like here
// anyway; templates keep them so that they read like the resource they stand for.
constexpr unsigned StyleCenter = 0x0001;      // statics, edits
constexpr unsigned StyleRight = 0x0002;       // statics, edits
constexpr unsigned StyleReadOnly = 0x0004;    // edits
constexpr unsigned StyleMultiLine = 0x0008;   // edits
constexpr unsigned StyleAutoHScroll = 0x0010; // edits: text scrolls past the field (always here)
constexpr unsigned StyleSort = 0x0020;        // combo boxes: entries kept sorted
constexpr unsigned StyleVScroll = 0x0040;     // combo boxes: the list scrolls (always, when long)
constexpr unsigned StyleNoTicks = 0x0080;     // sliders
constexpr unsigned StyleBoth = 0x0100;        // sliders: thumb pointing both ways (always here)
constexpr unsigned StyleHidden = 0x0200;      // created invisible
constexpr unsigned StyleDisabled = 0x0400;    // created disabled
constexpr unsigned StyleBorder = 0x0800;      // edits: framed (always here)
constexpr unsigned StyleTabStop = 0x1000;     // reached with Tab (every control that takes the focus is)

// Dialog styles.
constexpr unsigned DialogSysMenu = 0x1;    // system menu, so a close box
constexpr unsigned DialogModalFrame = 0x2; // fixed-size frame
constexpr unsigned DialogCaption = 0x4;    // title bar
constexpr unsigned DialogThickFrame = 0x8; // sizing border: the template's size is the smallest

struct ControlTemplate {
    int id;
    ControlKind kind;
    int x, y, w, h; // dialog units
    const char* text = "";
    unsigned style = 0;
};

struct DialogTemplate {
    int id;
    const char* title;
    int w, h; // client size in dialog units
    unsigned style;
    std::vector<ControlTemplate> controls;
};

// Dialog units to pixels for the current screen (96 dpi: 1.5 across, 1.625 down). Edges are
// converted one by one, so controls that touch in units touch in pixels.
CRect DialogUnitsToPixels(int x, int y, int w, int h);
// Pixels per dialog unit across and down on the current screen.
double DialogUnitScale();

} // namespace fw
