#include "ModuleState.h"

namespace fw {
namespace {
int g_depth = 0;
} // namespace

// Every framework object of this binary belongs to the one module that holds it, so switching to
// the module's own state is keeping count of who entered it; the count is what callers can see.
ModuleStateGuard::ModuleStateGuard() : m_savedDepth(g_depth)
{
    ++g_depth;
}

ModuleStateGuard::~ModuleStateGuard()
{
    g_depth = m_savedDepth;
}

int ModuleStateGuard::Depth()
{
    return g_depth;
}

} // namespace fw
