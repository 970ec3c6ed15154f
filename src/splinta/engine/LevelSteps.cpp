/*
 * Shares the slider's travel among the distinct percentages of an axis, largest first. The
 * constructors build the sorted list once; At looks an entity up in it and rescales the slider.
 */
#include "splinta/engine/LevelSteps.h"

#include "platform/framework/WinApp.h"
#include "splinta/model/ExplodeAxis.h"

#include <algorithm>
#include <functional>

namespace {
constexpr const char* kSection = "Options";
constexpr const char* kKey = "LevelsOneAfterAnother";
} // namespace

bool LevelsOneAfterAnother()
{
    fw::CWinApp* app = fw::AfxGetApp();
    return app && app->GetProfileInt(kSection, kKey, 0) != 0;
}

void SetLevelsOneAfterAnother(bool on)
{
    if (fw::CWinApp* app = fw::AfxGetApp())
        app->WriteProfileInt(kSection, kKey, on ? 1 : 0);
}

CLevelSteps::CLevelSteps(std::vector<double> levels) : m_levels(std::move(levels))
{
    std::sort(m_levels.begin(), m_levels.end(), std::greater<double>());
    m_levels.erase(std::unique(m_levels.begin(), m_levels.end()), m_levels.end());
}

CLevelSteps::CLevelSteps(const CExplodeAxis& axis)
{
    // The empty list makes Count 0, so At returns s unchanged; a later change of the option needs
    // a new object.
    if (!LevelsOneAfterAnother())
        return;
    std::vector<double> levels;
    for (const CExplodingEntity& e : axis.m_entities)
        if (e.m_parentId == 0 && e.m_enabled)
            levels.push_back(e.m_percentage);
    *this = CLevelSteps(std::move(levels));
}

int CLevelSteps::Level(double percentage) const
{
    // The match is exact, so pass the stored percentage itself; an unlisted value counts as level
    // 0.
    auto it = std::find(m_levels.begin(), m_levels.end(), percentage);
    return it == m_levels.end() ? 0 : static_cast<int>(it - m_levels.begin());
}

int CLevelSteps::AtLevel(int level, int count, int s)
{
    if (count <= 1)
        return s;
    // Each level's share of the slider begins and ends on a whole percentage, so that no step of
    // the slider moves two levels.
    const int from = (100 * level + count / 2) / count, to = (100 * (level + 1) + count / 2) / count;
    if (s <= from)
        return 0;
    if (s >= to)
        return 100;
    // Here from < s < to, so the divisor is never 0. Level 1 of 3 runs from 33 to 67: s = 50 gives
    // 1717 / 34 = 50.
    return ((s - from) * 100 + (to - from) / 2) / (to - from);
}

int CLevelSteps::At(double percentage, int s) const
{
    return AtLevel(Level(percentage), Count(), s);
}
