// The application object's start-up and end, in a process of its own.
#include "platform/framework/WinApp.h"
#include "splinta/plugin/SplintaApp.h"
#include "splinta/settings/AppSettings.h"

#include <gtest/gtest.h>

#include <string>

TEST(SplintaApp, InitInstancePublishesSettingsBesideTheModuleAndTheProfileKey)
{
    {
        CSplintaApp app;
        EXPECT_EQ(fw::AfxGetApp(), &app);
        ASSERT_TRUE(app.InitInstance());
        CAppSettings* settings = GetAppSettings();
        ASSERT_NE(settings, nullptr);
        const std::string module = fw::AfxGetModuleFileName();
        const std::string folder = module.substr(0, module.find_last_of('/') + 1);
        EXPECT_EQ(settings->Ini().Path(), folder + "Splinta.ini");
        EXPECT_EQ(settings->Language(), "English"); // no settings file beside the test program
        EXPECT_EQ(app.RegistryKey(), "Quendal");
        EXPECT_EQ(app.AppName(), module.substr(module.find_last_of('/') + 1));
    }
    EXPECT_EQ(GetAppSettings(), nullptr);
}
