#pragma once
// "Move levels one after another", a per-user option beyond the stored explode data (profile
// section "Options", value "LevelsOneAfterAnother", off by default). The levels of an axis are the
// distinct percentages of the entities that compute a move (group children follow their parent).
// With the option on, the outermost level (the largest percentage) travels first, over its share
// of the slider, and each level finishes before the next one starts; with it off every entity
// moves over the whole slider. Every state goes through here: the run, work views, exports.

#include <vector>

class CExplodeAxis;

bool LevelsOneAfterAnother();
void SetLevelsOneAfterAnother(bool on);

class CLevelSteps {
public:
    // The axis's levels when the option is on; none (every entity at s) when it is off.
    explicit CLevelSteps(const CExplodeAxis& axis);
    // Levels given outright, in any order (empty: the option off).
    explicit CLevelSteps(std::vector<double> levels);

    // The slider percentage an entity of that percentage moves at while the slider stands at s.
    int At(double percentage, int s) const;
    int Level(double percentage) const; // 0 = the outermost; 0 when the option is off
    int Count() const { return static_cast<int>(m_levels.size()); }

    // At for a level number of a count of levels: s spread so that level k travels while the slider
    // goes from about 100 k / count to 100 (k + 1) / count (whole percentages).
    static int AtLevel(int level, int count, int s);

private:
    std::vector<double> m_levels; // largest first
};
