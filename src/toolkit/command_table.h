#pragma once
// Command tables route control and menu ids to member handlers, the way a
// dialog's buttons and menu items reach their code: by number, never by caption.

#include <span>

namespace wexlo::toolkit {

template <class Target>
struct CommandEntry {
    int id;
    void (Target::*handler)();
};

// Calls the handler of `id` on `target`; false when the table has none.
template <class Target>
bool routeCommand(std::span<const CommandEntry<Target>> table, Target& target, int id) {
    for (const CommandEntry<Target>& entry : table) {
        if (entry.id == id) {
            (target.*entry.handler)();
            return true;
        }
    }
    return false;
}

}  // namespace wexlo::toolkit
