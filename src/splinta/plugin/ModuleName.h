// The module's name, held twice: the host is given the modifiable copy with RegisterCommandName and
// the constant with RegisterAppId (the element-ID records are registered under it).
#pragma once

extern const char ModuleName[];
extern char ModuleNameCopy[];
