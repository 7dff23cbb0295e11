#pragma once

#include <vector>

#include "core/engine/input_handler.hpp"
#include "core/keys/key.hpp"

namespace dravolin {

// The keys a run holds down for its whole length, kept in step with those that may be down now:
// a key marked held goes up while the window in front must not get input, while the run is
// paused and when the run ends. Used by the run's worker only.
class HeldKeys {
  public:
    explicit HeldKeys(InputHandler& input) : _input(input) {}

    // Lets up what is down and not wanted, then holds down what is wanted and not down.
    void follow(const std::vector<Key>& wanted);
    void let_all_up() { follow({}); }
    bool any_down() const { return !_down.empty(); }

  private:
    InputHandler& _input;
    std::vector<Key> _down;
};

}  // namespace dravolin
