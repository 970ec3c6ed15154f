// One QApplication for a test program (offscreen under CTest), made before the first test.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "tests";
        static char* argv[] = {name, nullptr};
        // Dialog units convert at 96 dpi, so tests can state pixels.
        qputenv("QT_FONT_DPI", "96");
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

inline ::testing::Environment* const g_qtTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);
