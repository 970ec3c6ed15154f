#pragma once
// CDlgSelectParent: which group parent of an axis an entity joins; the list also renames groups.
// Used through SelectGroupParent, which asks only when the axis has no or several group parents.

#include "platform/framework/Dialog.h"
#include "splinta/ui/dialogs/MyGridSelectGroup.h"

#include <cstdint>

class CExplodeAxis;

extern const fw::DialogTemplate kSelectParentTemplate;

class CDlgSelectParent : public fw::CDialog {
public:
    static constexpr int kGridPlaceholder = 3015;

    explicit CDlgSelectParent(CExplodeAxis* axis, fw::CWnd* parent = nullptr);

    CMyGridSelectGroup m_grid;
    CExplodeAxis* m_axis;

protected:
    bool OnInitDialog() override;
};

// The axis's only group parent without asking, else the one chosen in the dialog: its element ID
// goes into parentId and the answer is true. Cancel, or OK with no row selected, answers false and
// leaves parentId alone. Renames made in the list stay in any case.
bool SelectGroupParent(CExplodeAxis& axis, int32_t& parentId, fw::CWnd* parent = nullptr);
