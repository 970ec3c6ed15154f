#pragma once
// Automatic percentages and sorting of one axis's entities. AssignPercentages measures every 3D
// body of the axis along the axis (or away from its centre point), orders the bodies by their far
// and then their near distance and spreads percentages evenly from start to end over the distinct
// positions; SortByPercentage reorders the entities by their group's percentage with every child
// right behind its parent. Both orders are stable, so equal elements keep their order on every run.

#include "splinta/model/SortElement.h"

class CExplodeAxis;
class CExplodingEntity;

// Distances compare equal below this; percentages below kPercentTolerance.
inline constexpr double kDistanceTolerance = 0.0001;
inline constexpr double kPercentTolerance = 0.01;

// Fills list with one element per entity, measured along the axis (kinds "Axis", and "Polyline"
// along the path's first segment: both overwrite the axis's plane) or from the centre (kind
// "Point"); kind "Fixed" and a path of fewer than two vertices leave it empty. Flat entities and
// entities the host cannot read measure 0, 0. True when the list holds more than one element.
bool BuildSortList(CExplodeAxis& axis, CSortList& list);

// By far, then by near, ascending: -1, 0 or 1.
int CompareSortElements(const SortElement_t& a, const SortElement_t& b);

// Percentages from start to end over the distinct distance levels of the axis's entities; with
// fewer than two levels nothing changes. The order of the entities is not changed.
void AssignPercentages(CExplodeAxis& axis, double start, double end);

// The question the "Options for dynamically assigning percentages" dialog asks: start and end,
// shown with the values passed in (each validated to 0..1000 by the dialog). True on OK, with the
// answers in start and end.
class IAssignOptions {
public:
    virtual ~IAssignOptions() = default;
    virtual bool AskStartAndEnd(int& start, int& end) = 0;
};

inline constexpr int kAssignStartDefault = 50;
inline constexpr int kAssignEndDefault = 100;

// The command "Automatically assign percentages": asks with 50 and 100 (nothing is remembered
// between uses) and on OK assigns them to the axis. Returns whether the question was answered OK.
bool AssignPercentagesAsked(CExplodeAxis& axis, IAssignOptions& options);

// By the percentage of the group parent (an entity's own when it is no child); a parent before its
// own children: -1, 0 or 1. A child whose parent is not on the axis compares as greater.
int CompareByPercentage(const CExplodeAxis& axis, const CExplodingEntity& a, const CExplodingEntity& b);

// Reorders the axis's entities: groups by their parent's percentage (equal ones keep their order),
// each child right after its parent in the order the children had; children whose parent is not on
// the axis at the end, in their order.
void SortByPercentage(CExplodeAxis& axis);
