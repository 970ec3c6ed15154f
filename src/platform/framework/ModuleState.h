// The module-state switch: code entered from the host runs with the module's own state (its
// application object, its windows' owner) and restores the caller's state when it returns.
// Guards nest; each restores exactly what it found.
#pragma once

namespace fw {

class ModuleStateGuard {
public:
    ModuleStateGuard();
    ~ModuleStateGuard();
    ModuleStateGuard(const ModuleStateGuard&) = delete;
    ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;

    // How many guards are active right now.
    static int Depth();

private:
    int m_savedDepth;
};

} // namespace fw
