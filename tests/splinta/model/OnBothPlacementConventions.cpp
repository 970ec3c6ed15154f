// Every ModelTest of this program, once per placement convention (one instantiation for all files).
#include "ModelFixture.h"

SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(ModelTest);
