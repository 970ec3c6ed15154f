// The desktop host's application object. An exception that escapes an event handler (the host's
// own or a module's) must not unwind through the toolkit and end the process with the user's drawing
// in it: it is caught where the event is delivered, reported, and the event counts as unhandled.
#pragma once

#include <QApplication>
#include <functional>

namespace ostrana {

class HostApplication : public QApplication {
public:
    HostApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Where the message of a caught exception goes besides standard error (the main window's
    // message box); none: standard error only.
    void SetReporter(std::function<void(const QString&)> reporter) { m_reporter = std::move(reporter); }
    int CaughtErrors() const { return m_caught; }

private:
    void Report(const QString& what);

    std::function<void(const QString&)> m_reporter;
    int m_caught = 0;
    bool m_reporting = false;
};

} // namespace ostrana
