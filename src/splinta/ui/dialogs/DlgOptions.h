#pragma once
// CDlgOptions: the two highlight colours in a list, and whether an axis's levels move one after
// another. It edits the caller's records through the list's working copy: OK writes the copy back
// (and the check box to the profile), Cancel leaves both as they were.
//
// The main dialog's "Options" button: the axes grid drops its current axis, then
//     EditColourOptions(this, m_colourOptions, [&] { ...highlight the current axis and entity again... });

#include "platform/framework/Dialog.h"
#include "splinta/ui/dialogs/ColourData.h"
#include "splinta/ui/dialogs/MyGridColourOptions.h"

#include <functional>

extern const fw::DialogTemplate kOptionsTemplate;

class CDlgOptions : public fw::CDialog {
public:
    static constexpr int kGridPlaceholder = 3018;
    static constexpr int kGroupBox = 3019;
    // "Move levels one after another" (LevelSteps.h): written to the profile on OK.
    static constexpr int kLevelsInTurn = 3027;

    explicit CDlgOptions(CColourData* options, fw::CWnd* parent = nullptr);

    CColourData* m_options;
    int m_count = kColourOptionCount;
    CMyGridColourOptions m_grid;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

// The whole "Options" use: RGB of both colours from the host, the dialog, then rehighlight (the
// caller shows its highlights again in the colours now set), the display rebuilt, and both colour
// indices written to the profile whether the dialog ended with OK or not. Returns the dialog's result.
int EditColourOptions(fw::CWnd* parent, CColourData (&options)[kColourOptionCount],
                      const std::function<void()>& rehighlight);
