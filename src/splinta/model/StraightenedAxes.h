#pragma once
// The names of Polyline axes that lost their path since the user was last told: reconnecting to
// the drawing turns such an axis into a straight one (along +Z, length 50) wherever it happens
// (loading, switching variations, the start of a run); the dialog takes the names and says so.

#include <string>
#include <vector>

void NoteStraightenedAxis(const std::string& axisName);
// The noted names, in the order noted, each once; the list is empty afterwards.
std::vector<std::string> TakeStraightenedAxes();
// Takes the noted names and, if there are any, tells the user in one message box (OK).
void TellStraightenedAxes();
