/*
 * Switches, adds and deletes variations by moving an index through the set and renewing the
 * snapshot after each move. The snapshot must belong to the variation at that index, because
 * SaveAsNewVariation writes it back there.
 */
#include "splinta/model/CurrentVariation.h"

#include "platform/framework/MessageBox.h"
#include "splinta/settings/AppSettings.h"

void CCurrentVariation::TakeSnapshot()
{
    m_snapshot = Current();
}

void CCurrentVariation::Restart()
{
    m_index = 0;
    TakeSnapshot();
}

void CCurrentVariation::Rename(const std::string& name)
{
    Current().m_name = name;
    m_variants->SetModified();
}

void CCurrentVariation::SwitchTo(int index)
{
    (void)(*m_variants)[index]; // an index outside the set is rejected before anything changes
    m_index = index;
    Current().m_axes.SyncWithDrawing();
    // Taken after the reconnection, so that its changes do not count as edits.
    TakeSnapshot();
}

void CCurrentVariation::SaveAsNewVariation()
{
    CSetOfVariants& variants = *m_variants;
    const int added = variants.GetSize();
    variants.SetSize(added + 1);
    // The edited state must be copied before the snapshot overwrites it. With one variation, the
    // edits go to 1 and 0 is restored.
    variants[added] = variants[m_index];
    variants[m_index] = m_snapshot;
    variants[added].m_name = variants.NewVariationName();
    m_index = added;
    TakeSnapshot();
    // The new variation is stored data too: Cancel without the flag would drop it unasked.
    variants.SetModified();
}

void CCurrentVariation::AddVariation(const CVariant& variant)
{
    CSetOfVariants& variants = *m_variants;
    const int added = variants.GetSize();
    variants.SetSize(added + 1);
    variants[added] = variant;
    m_index = added;
    TakeSnapshot();
    variants.SetModified();
}

bool CCurrentVariation::ConfirmDeleteVariation()
{
    return fw::AfxMessageBox(Translate("Query: Delete Variation"), fw::MB_YESNO) == fw::IDYES;
}

void CCurrentVariation::DeleteVariation()
{
    CSetOfVariants& variants = *m_variants;
    variants.RemoveAt(m_index);
    // Index 0 must exist for the snapshot below.
    if (variants.GetSize() == 0)
        variants.SetSize(1);
    m_index = 0;
    TakeSnapshot();
    variants.SetModified();
}

bool CCurrentVariation::SyncForAnimation()
{
    const bool changed = Axes().SyncWithDrawing();
    // Otherwise the old snapshot stays, and earlier edits can still be split off.
    if (changed)
        TakeSnapshot();
    return changed;
}
