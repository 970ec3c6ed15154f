#pragma once
// CDlg2dElementsNoGroup: the warning, before a run starts, that enabled flat entities belong to no
// group. OK lets the run start, Cancel stops it. The main dialog answers the animation's
// Confirm2dElements with CDlg2dElementsNoGroup::Confirm(this).

#include "platform/framework/Dialog.h"

extern const fw::DialogTemplate k2dElementsNoGroupTemplate;

class CDlg2dElementsNoGroup : public fw::CDialog {
public:
    static constexpr int kMessage = 3025;

    explicit CDlg2dElementsNoGroup(fw::CWnd* parent = nullptr);

    // Shows the warning modally; true when it was left with OK.
    static bool Confirm(fw::CWnd* parent);

protected:
    bool OnInitDialog() override;
};
