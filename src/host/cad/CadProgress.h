// OCCT's progress indicator, reporting to the host's progress sink on the thread that made it.
#pragma once

#include "host/cad/CadImport.h"

#include <Message_ProgressIndicator.hxx>

#include <atomic>
#include <thread>

namespace ostrana::cad {

class CadProgress : public Message_ProgressIndicator {
public:
    explicit CadProgress(const ProgressSink& sink);
    // Tells the sink from the owning thread; false once the user cancelled.
    bool Report(double fraction, const char* stage);
    bool Cancelled() const { return m_cancelled; }
    // The stage that Show reports while OCCT advances.
    void SetStage(const char* stage) { m_stage = stage; }

    Standard_Boolean UserBreak() override { return m_cancelled.load(); }
    void Show(const Message_ProgressScope& scope, const Standard_Boolean force) override;

private:
    const ProgressSink& m_sink;
    std::thread::id m_owner;
    std::atomic<bool> m_cancelled{false};
    const char* m_stage = "";
    double m_lastShown = -1;
};

} // namespace ostrana::cad
