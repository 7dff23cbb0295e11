#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/platform/listeners.hpp"

namespace dravolin {

// Listeners that tests feed by hand. Each event goes to every started, not yet stopped listener
// that this hub made, on the thread that feeds it (a test's thread stands in for the listener's).
class FakeListeners {
  public:
    // Makes listeners that belong to this hub. The hub must outlive them.
    ListenerFactory factory();

    void press(const ListenerKey& key);
    void release(const ListenerKey& key);
    void click(MouseButton button, bool pressed, int x = 0, int y = 0);
    void turn(MouseWheel wheel, int x = 0, int y = 0);

    // Listeners made so far, and how many of them are running now.
    int keyboards_made() const;
    int mice_made() const;
    int running() const;
    // When set, start() of the listeners made from now on fails.
    void fail_start(bool fail);

    struct Channel;

  private:
    std::vector<std::shared_ptr<Channel>> _running_channels() const;

    mutable std::mutex _mutex;
    std::vector<std::weak_ptr<Channel>> _channels;
    int _keyboards_made = 0;
    int _mice_made = 0;
    bool _fail_start = false;
};

}  // namespace dravolin
