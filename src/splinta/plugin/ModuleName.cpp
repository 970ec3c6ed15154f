/*
 * Defines the module name as a constant and as a separate writable array.
 */
#include "splinta/plugin/ModuleName.h"

const char ModuleName[] = "Splinta";
char ModuleNameCopy[] = "Splinta";
