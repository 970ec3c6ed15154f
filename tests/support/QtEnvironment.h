// A QApplication for the whole test program, made before the first test and gone after the last,
// as a host makes its application object before it loads a module:
//
//   const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new support::QtEnvironment("x_tests"));
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace support {

class QtEnvironment : public ::testing::Environment {
public:
    explicit QtEnvironment(std::string programName) : m_name(std::move(programName)) {}

    void SetUp() override
    {
        m_argv[0] = m_name.data();
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::string m_name;
    int m_argc = 1; // QApplication keeps references to both for its whole life
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_app;
};

} // namespace support
