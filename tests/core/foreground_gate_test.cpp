/*
 * Checks when a run's input is held back and which reason is reported if several apply at once.
 * The desktop is set on a fake windowing backend, the targets on the gate, and the open-menu flag
 * on the focus manager that joins the two. blocks_input() then gives the pause reason, or nullopt
 * when input may go out.
 */
#include "core/engine/foreground_gate.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/platform/fake/fake_windowing.hpp"

using dravolin::FakeWindowing;
using dravolin::ForegroundGate;
using dravolin::PauseReason;
using dravolin::WindowFocusManager;

namespace {

// Which window may have the run's input: the desktop the fake shows, with or without one of
// this program's menus open.
TEST(ForegroundGate, AnOpenMenuOfThisProgramHoldsTheInputBackWhateverIsInFront) {
    struct Case {
        const char* name;
        bool menu_open;
        std::optional<bool> front_own;
        bool elevated;
        const char* targets;
        bool pause_on_unfocus;
        std::optional<PauseReason> expected;
    };
    // The rows with two causes fix the precedence. With the menu over this window, both
    // OWN_MENU_OPEN and OWN_WINDOW_IN_FRONT would apply, and the menu wins.
    const Case cases[] = {
        {"the game, no menu", false, false, false, "game", true, std::nullopt},
        {"the game with this program's menu open", true, false, false, "game", true,
         PauseReason::OWN_MENU_OPEN},
        {"no target, menu open", true, false, false, "", true, PauseReason::OWN_MENU_OPEN},
        {"pause flag off, menu open", true, std::nullopt, false, "", false,
         PauseReason::OWN_MENU_OPEN},
        {"menu over this window", true, true, false, "game", true, PauseReason::OWN_MENU_OPEN},
        {"menu over an elevated window", true, false, true, "game", true,
         PauseReason::OWN_MENU_OPEN},
        {"this window, no menu", false, true, false, "game", true,
         PauseReason::OWN_WINDOW_IN_FRONT},
        {"no target, another window", false, false, false, "", true, std::nullopt},
        {"another window", false, false, false, "chat", true, PauseReason::NO_TARGET_IN_FRONT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<FakeWindowing>();
        // The focus manager takes ownership on the next line, so this reference is how the test
        // still reaches the fake. It stays valid while focus lives.
        FakeWindowing& windowing = *owned;
        WindowFocusManager focus(std::move(owned));
        ForegroundGate gate(focus);
        windowing.set_foreground_title("Game");
        windowing.set_foreground_own(c.front_own);
        windowing.set_foreground_elevated(c.elevated);
        gate.configure(c.targets, c.pause_on_unfocus);
        focus.set_own_popup_open(c.menu_open);
        EXPECT_EQ(gate.blocks_input(), c.expected);
        focus.set_own_popup_open(false);
        // Only the menu reason is ruled out, since another cause can remain after closing, such as
        // this window still being in front.
        EXPECT_EQ(gate.blocks_input() == PauseReason::OWN_MENU_OPEN, false) << "closed again";
    }
}

// Without a windowing backend (detection off) a menu of this program still holds the input.
TEST(ForegroundGate, AnOpenMenuHoldsTheInputAlsoWithoutDetection) {
    WindowFocusManager focus(nullptr);
    ForegroundGate gate(focus);
    // With no target and no backend nothing else blocks, so the change below comes from the menu
    // flag alone.
    gate.configure("", true);
    EXPECT_EQ(gate.blocks_input(), std::nullopt);
    focus.set_own_popup_open(true);
    EXPECT_EQ(gate.blocks_input(), PauseReason::OWN_MENU_OPEN);
}

}  // namespace
