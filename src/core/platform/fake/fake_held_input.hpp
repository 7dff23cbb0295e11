#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/held_input.hpp"

namespace dravolin {

// Held-input record that keeps its notes in memory, for tests. Each note carries how many calls
// the fake injection beside it had recorded when it came, which tells whether it came before or
// after an event. What "an ended run left held" is given, and released by name as on Windows.
class FakeHeldInput : public HeldInputRecord {
  public:
    struct Note {
        bool down;
        std::string name;
        bool is_button;
        std::size_t injected_before;  // calls of the fake injection recorded before this note
    };
    // name, is_button
    using Held = std::vector<std::pair<std::string, bool>>;

    explicit FakeHeldInput(const FakeInjection* injection, Held left_held = {});

    void note_down(const std::string& name, bool is_button) override;
    void note_up(const std::string& name, bool is_button) override;
    std::vector<std::string> release_left_held(InjectionBackend& injector) override;

    std::vector<Note> notes() const;

  private:
    void _note(bool down, const std::string& name, bool is_button);

    const FakeInjection* _injection;
    Held _left_held;
    mutable std::mutex _mutex;
    std::vector<Note> _notes;
};

}  // namespace dravolin
