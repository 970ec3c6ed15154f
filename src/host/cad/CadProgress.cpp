#include "host/cad/CadProgress.h"

namespace ostrana::cad {

CadProgress::CadProgress(const ProgressSink& sink) : m_sink(sink), m_owner(std::this_thread::get_id()) {}

bool CadProgress::Report(double fraction, const char* stage)
{
    if (m_sink && std::this_thread::get_id() == m_owner && !m_sink(fraction, stage))
        m_cancelled = true;
    return !m_cancelled;
}

void CadProgress::Show(const Message_ProgressScope&, const Standard_Boolean force)
{
    // OCCT calls this on every step, from its worker threads too: the sink hears about whole
    // percents, on the owning thread only.
    const double p = GetPosition();
    if (!force && p - m_lastShown < 0.01)
        return;
    if (std::this_thread::get_id() != m_owner)
        return;
    m_lastShown = p;
    Report(p, m_stage);
}

} // namespace ostrana::cad
