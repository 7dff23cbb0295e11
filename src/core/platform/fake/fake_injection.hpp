#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/precise_sleep.hpp"
#include "core/platform/injection.hpp"

namespace dravolin {

// Injection backend that sends nothing and records every call in order, for tests. Any thread
// may call it and read its record.
class FakeInjection : public InjectionBackend {
  public:
    enum class Kind { KEY_DOWN, KEY_UP, BUTTON_DOWN, BUTTON_UP };

    struct Call {
        Kind kind;
        std::string name;
        Clock::time_point when;
        bool sent;  // false when the name was one of the unknown names: nothing was "sent"

        bool is_down() const { return kind == Kind::KEY_DOWN || kind == Kind::BUTTON_DOWN; }
        bool is_button() const { return kind == Kind::BUTTON_DOWN || kind == Kind::BUTTON_UP; }
    };

    // unknown_names: key or button names the fake has no key for (answered with false); by
    // default it knows every name.
    explicit FakeInjection(std::set<std::string> unknown_names = {});

    std::string name() const override;
    // Recorded under the key's canonical name; the left, right and middle buttons as button
    // calls under "left", "right", "middle".
    bool press(const Key& key) override;
    bool release(const Key& key) override;
    bool can_press(const Key& key) const override;

    std::vector<Call> calls() const;
    void clear();
    void set_unknown_names(std::set<std::string> unknown_names);

    // Waits until at least `count` calls are recorded; false when the timeout passes first.
    bool wait_for_calls(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    bool _record(bool down, const Key& key);
    bool _knows(const std::string& name) const;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    std::vector<Call> _calls;
    std::set<std::string> _unknown_names;
};

}  // namespace dravolin
