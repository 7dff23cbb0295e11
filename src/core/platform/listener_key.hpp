#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dravolin {

// The keys that the keyboard listeners report by name rather than by what they type. Sided
// modifiers are told apart; the unsided ones appear only when a platform reports no side.
// clang-format off
enum class SpecialKey {
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24,
    space, enter, tab, backspace, delete_, esc, caps_lock,
    shift, shift_l, shift_r, ctrl, ctrl_l, ctrl_r, alt, alt_l, alt_r, alt_gr,
    cmd, cmd_l, cmd_r,
    up, down, left, right, home, end, page_up, page_down, insert,
    num_lock, scroll_lock, menu, print_screen, pause,
    media_play_pause, media_volume_mute, media_volume_down, media_volume_up,
    media_previous, media_next,
};
// clang-format on

// Every special key, in declaration order.
inline constexpr int SPECIAL_KEY_COUNT = static_cast<int>(SpecialKey::media_next) + 1;

// The key's lower-case symbolic name ("f1", "space", "shift_l", "delete", ...).
std::string_view symbolic_name(SpecialKey key);

// A key reported by what it types and where it sits. `character` is one character in UTF-8, the
// key's unshifted character; `vk` is the Windows virtual-key code, where one corresponds (0
// counts as absent).
struct KeyCode {
    std::optional<std::string> character;
    std::optional<int> vk;

    bool has_vk() const { return vk.has_value() && *vk != 0; }
    bool operator==(const KeyCode&) const = default;
};

// The mouse buttons, as the listeners report them and the backends press them.
enum class MouseButton { left, right, middle, x1, x2 };

// "left", "right", "middle", "x1", "x2".
std::string_view symbolic_name(MouseButton button);

// One notch of the mouse wheel, by the way it turns: up and down the common wheel, left and right
// the tilt or the second wheel. A notch has no release.
enum class MouseWheel { up, down, left, right };

// "up", "down", "left", "right".
std::string_view symbolic_name(MouseWheel wheel);

// One press or release as a listener reports it: a special key or a key code from the keyboard
// listener, a button or a wheel notch from the mouse listener. A key code keeps both the character
// and the code, which matching a bound key needs; the key itself is a Key, made from the report
// once.
using ListenerKey = std::variant<SpecialKey, KeyCode, MouseButton, MouseWheel>;

// The listener's own text form: "Key.f1", "'a'", "<65>", "<unknown>", "Button.x1", "Wheel.up".
std::string describe(const ListenerKey& key);

}  // namespace dravolin
