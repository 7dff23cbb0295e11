/*
 * Names special keys, mouse buttons and wheel directions, and builds from those names the text
 * that describes any listener key.
 */
#include "core/platform/listener_key.hpp"

#include <array>
#include <type_traits>

#include "core/keys/key.hpp"

namespace dravolin {

namespace {

// Indexed by the enumerator's value with no range check, so the order here must follow
// MouseButton.
constexpr std::array<std::string_view, 5> BUTTON_SYMBOLIC_NAMES = {"left", "right", "middle", "x1",
                                                                   "x2"};
constexpr std::array<std::string_view, 4> WHEEL_SYMBOLIC_NAMES = {"up", "down", "left", "right"};

}  // namespace

std::string_view symbolic_name(SpecialKey key) {
    return row_of(key).symbolic;
}

std::string_view symbolic_name(MouseButton button) {
    return BUTTON_SYMBOLIC_NAMES[static_cast<std::size_t>(button)];
}

std::string_view symbolic_name(MouseWheel wheel) {
    return WHEEL_SYMBOLIC_NAMES[static_cast<std::size_t>(wheel)];
}

std::string describe(const ListenerKey& key) {
    return std::visit(
        [](const auto& k) -> std::string {
            using T = std::decay_t<decltype(k)>;
            // The enum types are sorted out at compile time, since the branches after them read
            // members that an enum does not have. The prefix keeps equal names apart: "left"
            // exists as "Key.left", "Button.left" and "Wheel.left".
            if constexpr (std::is_same_v<T, SpecialKey>) {
                return "Key." + std::string(symbolic_name(k));
            } else if constexpr (std::is_same_v<T, MouseButton>) {
                return "Button." + std::string(symbolic_name(k));
            } else if constexpr (std::is_same_v<T, MouseWheel>) {
                return "Wheel." + std::string(symbolic_name(k));
            } else if (k.character) {
                // A character wins over a code when the key has both.
                return "'" + *k.character + "'";
            } else if (k.has_vk()) {
                return "<" + std::to_string(*k.vk) + ">";
            } else {
                return "<unknown>";
            }
        },
        key);
}

}  // namespace dravolin
