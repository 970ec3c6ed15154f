// The module's application object. The module itself holds one (constructed at library load with no
// name, so its name is the module file's base name); its InitInstance publishes the settings object
// and the profile key, and its destructor deletes the settings object again.
#pragma once

#include "platform/framework/WinApp.h"

class CSplintaApp : public fw::CWinApp {
public:
    CSplintaApp();
    ~CSplintaApp() override;

    bool InitInstance() override;
};
