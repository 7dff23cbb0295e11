#include "core/platform/fake/fake_injection.hpp"

#include <utility>

namespace dravolin {

FakeInjection::FakeInjection(std::set<std::string> unknown_names)
    : _unknown_names(std::move(unknown_names)) {}

std::string FakeInjection::name() const {
    return "fake";
}

bool FakeInjection::key_down(const std::string& key) {
    return _record(Kind::KEY_DOWN, key);
}

bool FakeInjection::key_up(const std::string& key) {
    return _record(Kind::KEY_UP, key);
}

bool FakeInjection::button_down(const std::string& button) {
    return _record(Kind::BUTTON_DOWN, button);
}

bool FakeInjection::button_up(const std::string& button) {
    return _record(Kind::BUTTON_UP, button);
}

bool FakeInjection::can_press_key(const std::string& key) const {
    return _knows(key);
}

bool FakeInjection::can_press_button(const std::string& button) const {
    return _knows(button);
}

bool FakeInjection::_knows(const std::string& name) const {
    std::lock_guard lock(_mutex);
    return _unknown_names.count(name) == 0;
}

std::vector<FakeInjection::Call> FakeInjection::calls() const {
    std::lock_guard lock(_mutex);
    return _calls;
}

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
    return _changed.wait_for(lock, timeout, [&] { return _calls.size() >= count; });
}

bool FakeInjection::_record(Kind kind, const std::string& name) {
    bool sent;
    {
        std::lock_guard lock(_mutex);
        sent = _unknown_names.count(name) == 0;
        _calls.push_back({kind, name, Clock::now(), sent});
    }
    _changed.notify_all();
    return sent;
}

}  // namespace dravolin
