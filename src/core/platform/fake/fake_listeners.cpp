/*
 * Makes fake keyboard and mouse listeners and passes hand-fed events to their handlers. Hub and
 * listener share a channel: the listener owns it and stores its handlers there on start, while the
 * hub keeps only a weak pointer. An event first gathers the running channels, then calls the
 * matching handlers on the caller's thread.
 */
#include "core/platform/fake/fake_listeners.hpp"

#include <utility>

namespace dravolin {

// What one listener and the hub share. is_keyboard is set before the hub lists the channel and
// tells which of the two handler groups can be filled.
struct FakeListeners::Channel {
    std::mutex mutex;
    bool is_keyboard = false;
    bool running = false;
    KeyboardHandlers keyboard;
    MouseHandlers mouse;

    void set_running(bool value) {
        std::lock_guard lock(mutex);
        running = value;
    }
    bool is_running() {
        std::lock_guard lock(mutex);
        return running;
    }
};

namespace {

// Handlers is KeyboardHandlers or MouseHandlers; `slot` is where the channel keeps them.
template <typename Base, typename Handlers, Handlers FakeListeners::Channel::*slot>
class FakeListener : public Base {
  public:
    FakeListener(std::shared_ptr<FakeListeners::Channel> channel, bool fail)
        : _channel(std::move(channel)), _fail(fail) {}
    // Needed because the channel can outlive the listener: a thread feeding an event may hold it
    // for a moment, and it must no longer count as running.
    ~FakeListener() override { stop(); }

    bool start(Handlers handlers) override {
        // A failing start drops the handlers and leaves the channel not running, so no event
        // reaches it.
        if (_fail) return false;
        std::lock_guard lock(_channel->mutex);
        (*_channel).*slot = std::move(handlers);
        _channel->running = true;
        return true;
    }
    void stop() override { _channel->set_running(false); }

  private:
    std::shared_ptr<FakeListeners::Channel> _channel;
    bool _fail;
};

using FakeKeyboardListener =
    FakeListener<KeyboardListener, KeyboardHandlers, &FakeListeners::Channel::keyboard>;
using FakeMouseListener =
    FakeListener<MouseListener, MouseHandlers, &FakeListeners::Channel::mouse>;

}  // namespace

ListenerFactory FakeListeners::factory() {
    // Captures the hub by pointer, so the returned factory may be used only while the hub lives.
    auto make_channel = [this](bool is_keyboard) {
        auto channel = std::make_shared<Channel>();
        channel->is_keyboard = is_keyboard;
        std::lock_guard lock(_mutex);
        // Stored as a weak pointer, so destroying the listener ends its channel.
        _channels.push_back(channel);
        (is_keyboard ? _keyboards_made : _mice_made) += 1;
        // The failure flag is copied here, which is why a later fail_start leaves this listener as
        // it is.
        return std::make_pair(channel, _fail_start);
    };
    return {
        [make_channel]() -> std::unique_ptr<KeyboardListener> {
            auto [channel, fail] = make_channel(true);
            return std::make_unique<FakeKeyboardListener>(channel, fail);
        },
        [make_channel]() -> std::unique_ptr<MouseListener> {
            auto [channel, fail] = make_channel(false);
            return std::make_unique<FakeMouseListener>(channel, fail);
        },
    };
}

// Returns owning pointers, which keep each channel alive while its handlers run. The hub's mutex
// is taken before a channel's; keep that order.
std::vector<std::shared_ptr<FakeListeners::Channel>> FakeListeners::_running_channels() const {
    std::vector<std::shared_ptr<Channel>> result;
    std::lock_guard lock(_mutex);
    for (const auto& weak : _channels) {
        if (auto channel = weak.lock(); channel && channel->is_running()) result.push_back(channel);
    }
    return result;
}

// No lock is held during the handler, so it may itself stop a listener or make a new one.
void FakeListeners::press(const ListenerKey& key) {
    for (const auto& channel : _running_channels()) {
        if (channel->is_keyboard && channel->keyboard.on_press) channel->keyboard.on_press(key);
    }
}

void FakeListeners::release(const ListenerKey& key) {
    for (const auto& channel : _running_channels()) {
        if (channel->is_keyboard && channel->keyboard.on_release) {
            channel->keyboard.on_release(key);
        }
    }
}

void FakeListeners::click(MouseButton button, bool pressed, int x, int y) {
    for (const auto& channel : _running_channels()) {
        if (!channel->is_keyboard && channel->mouse.on_click) {
            // The handler takes the position first, unlike click.
            channel->mouse.on_click(x, y, button, pressed);
        }
    }
}

void FakeListeners::turn(MouseWheel wheel, int x, int y) {
    for (const auto& channel : _running_channels()) {
        if (!channel->is_keyboard && channel->mouse.on_wheel) channel->mouse.on_wheel(x, y, wheel);
    }
}

// Counts listeners ever made, including destroyed ones and those whose start fails.
int FakeListeners::keyboards_made() const {
    std::lock_guard lock(_mutex);
    return _keyboards_made;
}

int FakeListeners::mice_made() const {
    std::lock_guard lock(_mutex);
    return _mice_made;
}

int FakeListeners::running() const {
    return static_cast<int>(_running_channels().size());
}

void FakeListeners::fail_start(bool fail) {
    std::lock_guard lock(_mutex);
    _fail_start = fail;
}

}  // namespace dravolin
