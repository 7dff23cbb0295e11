/*
 * Records each press and release with its time and whether its name was known, and wakes the
 * threads waiting for a number of calls. One mutex guards the record and the set of unknown names.
 */
#include "core/platform/fake/fake_injection.hpp"

#include <utility>

namespace dravolin {

FakeInjection::FakeInjection(std::set<std::string> unknown_names)
    : _unknown_names(std::move(unknown_names)) {}

std::string FakeInjection::name() const {
    return "fake";
}

bool FakeInjection::press(const Key& key) {
    return _record(true, key);
}

bool FakeInjection::release(const Key& key) {
    return _record(false, key);
}

bool FakeInjection::can_press(const Key& key) const {
    return _knows(key.press_name());
}

bool FakeInjection::_knows(const std::string& name) const {
    std::lock_guard lock(_mutex);
    return _unknown_names.count(name) == 0;
}

std::vector<FakeInjection::Call> FakeInjection::calls() const {
    std::lock_guard lock(_mutex);
    return _calls;
}

// Also restarts the count that wait_for_calls compares with.
void FakeInjection::clear() {
    std::lock_guard lock(_mutex);
    _calls.clear();
}

void FakeInjection::set_unknown_names(std::set<std::string> unknown_names) {
    std::lock_guard lock(_mutex);
    _unknown_names = std::move(unknown_names);
}

bool FakeInjection::wait_for_calls(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    // The count is checked before waiting, so calls already recorded return true at once.
    return _changed.wait_for(lock, timeout, [&] { return _calls.size() >= count; });
}

bool FakeInjection::_record(bool down, const Key& key) {
    Kind kind = key.has_button_name() ? (down ? Kind::BUTTON_DOWN : Kind::BUTTON_UP)
                                      : (down ? Kind::KEY_DOWN : Kind::KEY_UP);
    // Declared outside the block so that the lock is gone before waiters are woken; they need it
    // to check the count.
    bool sent;
    {
        std::lock_guard lock(_mutex);
        sent = _unknown_names.count(key.press_name()) == 0;
        // Unknown names are recorded too, with sent false.
        _calls.push_back({kind, key.press_name(), Clock::now(), sent});
    }
    _changed.notify_all();
    return sent;
}

}  // namespace dravolin
