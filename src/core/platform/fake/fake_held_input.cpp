/*
 * Keeps notes of downs and ups in memory, each stamped with the number of injected calls so far,
 * and releases a given list of held names through an injector.
 */
#include "core/platform/fake/fake_held_input.hpp"

namespace dravolin {

FakeHeldInput::FakeHeldInput(const FakeInjection* injection, Held left_held)
    : _injection(injection), _left_held(std::move(left_held)) {}

void FakeHeldInput::note_down(const std::string& name, bool is_button) {
    _note(true, name, is_button);
}

void FakeHeldInput::note_up(const std::string& name, bool is_button) {
    _note(false, name, is_button);
}

std::vector<std::string> FakeHeldInput::release_left_held(InjectionBackend& injector) {
    std::vector<std::string> released;
    for (const auto& [name, is_button] : _left_held) {
        if (is_button) {
            // The button "left" is released as "left" but reported as "mouse_left"; it is reported
            // whatever the injector answers.
            injector.button_up(name);
            released.push_back("mouse_" + name);
        } else {
            injector.key_up(name);
            released.push_back(name);
        }
    }
    // Emptied so that a second call releases nothing.
    _left_held.clear();
    return released;
}

std::vector<FakeHeldInput::Note> FakeHeldInput::notes() const {
    std::lock_guard lock(_mutex);
    return _notes;
}

void FakeHeldInput::_note(bool down, const std::string& name, bool is_button) {
    // Counted before the lock, so the two mutexes are not held together.
    std::size_t injected = _injection != nullptr ? _injection->calls().size() : 0;
    std::lock_guard lock(_mutex);
    _notes.push_back({down, name, is_button, injected});
}

}  // namespace dravolin
