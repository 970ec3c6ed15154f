/*
 * Wraps the delivery of each event in a try block and turns whatever is thrown into a counted
 * report on standard error and, where a reporter is set, a message to the user.
 */
#include "host/app/HostApplication.h"

#include <cstdio>
#include <exception>

namespace ostrana {

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Report(tr("an error of unknown kind"));
    }
    return false;
}

void HostApplication::Report(const QString& what)
{
    ++m_caught;
    QString text = tr("An unhandled error occurred: %1\nThe drawing is still open; saving it under a "
                      "new name keeps the file it came from as it was.")
                       .arg(what);
    std::fprintf(stderr, "ostrana-host: %s\n", text.toLocal8Bit().constData());
    // A second error while the first one's message is up goes to standard error only.
    if (!m_reporter || m_reporting)
        return;
    // The reporter may run an event loop of its own, through which notify can come back here.
    m_reporting = true;
    m_reporter(text);
    m_reporting = false;
}

} // namespace ostrana
