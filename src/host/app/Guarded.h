// The host's actions on files (open, save, import, export, undo) run through this: whatever they
// throw becomes a message for the user instead of the end of the host.
#pragma once

#include <exception>
#include <functional>
#include <new>
#include <string>

namespace ostrana {

// The action's answer; false with a message when it threw.
inline bool Guarded(const std::function<bool()>& action, std::string* error)
{
    auto say = [&](const std::string& what) {
        if (error)
            *error = what;
        return false;
    };
    try {
        return action();
    } catch (const std::bad_alloc&) {
        return say("not enough memory for this");
    } catch (const std::exception& e) {
        return say(std::string("it failed: ") + e.what());
    } catch (...) {
        return say("it failed unexpectedly");
    }
}

} // namespace ostrana
