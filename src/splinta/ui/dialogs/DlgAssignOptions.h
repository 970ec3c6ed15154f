#pragma once
// CDlgAssignOptions: start and end percentage of the automatic assignment, each 0..1000; the
// framework's range check refuses anything else on OK and keeps the dialog open. It answers the
// engine's question, so the grids run the command as
//     CDlgAssignOptions dlg(owner);
//     AssignPercentagesAsked(axis, dlg);

#include "platform/framework/Dialog.h"
#include "splinta/engine/AutoPercentages.h"

extern const fw::DialogTemplate kAssignOptionsTemplate;

class CDlgAssignOptions : public fw::CDialog, public IAssignOptions {
public:
    static constexpr int kEditStart = 3033;
    static constexpr int kEditEnd = 3036;

    explicit CDlgAssignOptions(fw::CWnd* parent = nullptr);

    int m_start = kAssignStartDefault;
    int m_end = kAssignEndDefault;

    // Runs the dialog showing start and end; on OK they hold the answers.
    bool AskStartAndEnd(int& start, int& end) override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(fw::CDataExchange* dx) override;
};
