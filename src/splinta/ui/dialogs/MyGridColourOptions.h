#pragma once
// CMyGridColourOptions: the options dialog's list, one row per colour option showing its
// description on its colour. A double click on a row lets the user choose another colour with the
// host's chooser. It edits a working copy; the dialog writes it back only on OK.

#include "platform/gridkit/UGCtrl.h"
#include "splinta/ui/dialogs/ColourData.h"

#include <vector>

class CMyGridColourOptions : public ug::CUGCtrl {
public:
    CMyGridColourOptions();
    ~CMyGridColourOptions() override;

    // Takes a copy of the records and shows them.
    void Fill(const CColourData* options, int count);
    const std::vector<CColourData>& Options() const { return m_options; }

    void OnSetup() override;
    void OnDClicked(int col, long row, const fw::CRect* rect, const fw::CPoint* point,
                    bool processed) override;

private:
    void ShowRows();

    std::vector<CColourData> m_options;
};
