#pragma once
// CDlgAutoExplode: the settings of "Explode automatically...": which bodies, the part that stays,
// the candidate directions, the gap and whether sub-assemblies come apart as units first, and the
// name of the new variation. CDlgAutoExplodeProgress: the modeless progress of the work, whose
// Cancel stops it.

#include "platform/framework/Dialog.h"
#include "splinta/engine/AutoExplode.h"

#include <string>

extern const fw::DialogTemplate kAutoExplodeTemplate;
extern const fw::DialogTemplate kAutoExplodeProgressTemplate;

class CDlgAutoExplode : public fw::CDialog {
public:
    static constexpr int kSelectedOnly = 3041;
    static constexpr int kPickBase = 3042;
    static constexpr int kPrincipalAxes = 3043;
    static constexpr int kUnitsFirst = 3044;
    static constexpr int kGap = 3046;
    static constexpr int kName = 3048;

    explicit CDlgAutoExplode(fw::CWnd* parent = nullptr);

    // Runs the dialog showing settings; on OK they hold the answers. False on Cancel.
    bool Ask(AutoExplodeSettings_t& settings, bool& pickBase);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(fw::CDataExchange* dx) override;

private:
    int m_selectedOnly = 0, m_pickBase = 0, m_principalAxes = 0, m_unitsFirst = 1;
    double m_gap = 5.0;
    std::string m_name;
};

class CDlgAutoExplodeProgress : public fw::CDialog {
public:
    static constexpr int kText = 3051;

    explicit CDlgAutoExplodeProgress(fw::CWnd* parent = nullptr);
    void Show(double done);
    bool Cancelled() const { return m_cancelled; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    bool m_cancelled = false;
    int m_shown = -1;
};
