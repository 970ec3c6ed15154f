#pragma once
// Small helpers the grids share for their texts.

#include "splinta/settings/FillNumber.h"

#include <string>
