/*
 * Exercises how target text is parsed, how foreground titles are matched against it, and how
 * windows are searched and listed. Fixture tests script a fake desktop through one pointer and
 * then question the manager that owns it, so no real window affects them. The tests after the
 * fixture's use a manager with a null backend, one built with the platform's default, and the
 * process-wide instance. That last one outlives its test, so its targets are cleared at the end.
 */
#include "core/focus/window_focus.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/fake/fake_windowing.hpp"

using dravolin::FakeWindowing;
using dravolin::WindowEntry;
using dravolin::WindowFocusManager;
using Strings = std::vector<std::string>;

namespace {

class WindowFocusTest : public ::testing::Test {
  protected:
    WindowFocusTest() {
        auto windowing = std::make_unique<FakeWindowing>();
        // Taken before the move, which leaves `windowing` null.
        fake = windowing.get();
        manager = std::make_unique<WindowFocusManager>(std::move(windowing));
    }

    // Not owned: valid only as long as `manager`, which holds the backend.
    FakeWindowing* fake;
    std::unique_ptr<WindowFocusManager> manager;
};

}  // namespace

TEST_F(WindowFocusTest, ParsesCommaSeparatedTargets) {
    struct Case {
        const char* text;
        Strings expected;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {",,,", {}},
        {" Diablo IV , , Editor ", {"diablo iv", "editor"}},
        {"Path of  Exile\t", {"path of  exile"}},  // inner blanks are significant
        {"Game,game", {"game", "game"}},           // duplicates stay
        {"ДИАБЛО, ΑΘΗΝΑ", {"диабло", "αθηνα"}},
    };
    // One manager serves all rows, so each call has to replace the list: after the "diablo iv",
    // "editor" row, the next expects "path of  exile" alone.
    for (const Case& c : cases) {
        manager->set_target_windows(c.text);
        EXPECT_EQ(manager->target_windows(), c.expected) << "text: '" << c.text << "'";
    }
}

// The title must contain a target, not the reverse: "Diablo IV" is not found in "Diablo". One
// matching target is enough, as "editor" is when "chrome" fails.
TEST_F(WindowFocusTest, TargetTestMatchesPartialTitlesInAnyCase) {
    struct Case {
        const char* targets;
        const char* foreground;
        bool expected;
    };
    const Case cases[] = {
        {"Diablo IV", "Diablo IV", true},
        {"Diablo IV", "diablo iv - launcher", true},
        {"Diablo IV", "Diablo", false},
        {"Diablo IV", "", false},  // the desktop or an untitled window
        {"chrome, Editor", "Notepad - EDITOR", true},
        {"   ", "Anything", true},  // no targets: every window counts
        {",,,", "", true},
        {"диабло", "ДИАБЛО — игра", true},
        {"game ", "the game", true},  // trimmed
        {"a b", "ab", false},
    };
    for (const Case& c : cases) {
        manager->set_target_windows(c.targets);
        fake->set_foreground_title(c.foreground);
        EXPECT_EQ(manager->is_target_window_focused(), c.expected)
            << "targets '" << c.targets << "', foreground '" << c.foreground << "'";
    }
}

// The fixture sets no targets, so the answer is already known and the query count stays at 0.
TEST_F(WindowFocusTest, NoTargetsAnswersWithoutLookingAtTheForeground) {
    EXPECT_TRUE(manager->is_target_window_focused());
    EXPECT_EQ(fake->foreground_queries(), 0u);
}

// Order decides, not closeness: for "game", 11 is hidden, 12 has no title, and 13 wins over the
// exact title of 14.
TEST_F(WindowFocusTest, FindsTheFirstVisibleWindowContainingTheText) {
    fake->set_windows({
        {11, "Hidden Game", false},
        {12, "", true},
        {13, "My GAME - Launcher", true},
        {14, "Game", true},
    });
    EXPECT_EQ(manager->find_window_by_title("game"), 13u);
    EXPECT_EQ(manager->find_window_by_title("GAME"), 13u);
    EXPECT_EQ(manager->find_window_by_title(" game"), 13u);  // the text is not trimmed
    EXPECT_EQ(manager->find_window_by_title("Hidden"), std::nullopt);
    EXPECT_EQ(manager->find_window_by_title("nowhere"), std::nullopt);
    EXPECT_EQ(manager->find_window_by_title(""), 12u);  // first visible, whatever its title
}

TEST_F(WindowFocusTest, ListsVisibleTitledWindowsAsReported) {
    fake->set_windows({
        {21, "Editor", true},
        {22, "", true},
        {23, "Hidden", false},
        {24, "Diablo IV", true},
    });
    // 22 drops out for its empty title and 23 for being hidden. Titles keep their case here,
    // unlike stored targets.
    std::vector<WindowEntry> expected = {{21, "Editor"}, {24, "Diablo IV"}};
    EXPECT_EQ(manager->get_all_visible_windows(), expected);
}

TEST_F(WindowFocusTest, StatusReportsTheCurrentAnswer) {
    manager->set_target_windows("Diablo IV, Editor");
    fake->set_foreground_title("Diablo IV");
    auto status = manager->get_status();
    Strings keys;
    for (const auto& item : status.items()) keys.push_back(item.key());
    // Compares order as well as names: sorted keys would put "current_foreground" second and fail.
    EXPECT_EQ(keys, (Strings{"available", "platform", "target_windows", "current_foreground",
                             "is_target_focused"}));
    EXPECT_EQ(status["available"], true);
    EXPECT_EQ(status["platform"], manager->is_windows ? "win32" : "linux");
    EXPECT_EQ(status["target_windows"], (Strings{"diablo iv", "editor"}));
    EXPECT_EQ(status["current_foreground"], "Diablo IV");
    EXPECT_EQ(status["is_target_focused"], true);
}

// Any number of targets is read while the GUI thread replaces the list; each read sees one whole
// list (both lists match the title), and the ThreadSanitizer build checks the locking.
TEST_F(WindowFocusTest, TargetsCanBeReplacedWhileTheWorkerTests) {
    // Set before the thread starts, so the fake's title does not change while the loop reads it.
    fake->set_foreground_title("alpha beta");
    std::atomic<bool> done{false};
    std::thread setter([&] {
        // Even rounds set "x, beta", odd ones "alpha". A read that caught only "x" would count as
        // a miss. Before the first call there are no targets, which also answers true.
        for (int i = 0; i < 2000; ++i) manager->set_target_windows(i % 2 ? "alpha" : "x, beta");
        done = true;
    });
    int misses = 0;
    while (!done) misses += manager->is_target_window_focused() ? 0 : 1;
    setter.join();
    EXPECT_EQ(misses, 0);
}

// Without a backend the set target is not tested at all, and even the empty search text, which
// otherwise finds the first visible window, finds none.
TEST(WindowFocusUnavailable, EveryWindowCountsAsATarget) {
    WindowFocusManager manager(nullptr);
    manager.set_target_windows("Diablo IV");
    EXPECT_FALSE(manager.is_available());
    EXPECT_TRUE(manager.is_target_window_focused());
    EXPECT_EQ(manager.get_foreground_window_title(), "");
    EXPECT_EQ(manager.find_window_by_title(""), std::nullopt);
    EXPECT_TRUE(manager.get_all_visible_windows().empty());
    EXPECT_EQ(manager.get_status()["available"], false);
}

TEST(WindowFocusPlatform, DetectionIsOfferedOnWindowsOnly) {
    ::testing::internal::CaptureStdout();
    // Built while stdout is captured, because the constructor itself prints the line.
    WindowFocusManager manager;
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager.is_available(), manager.is_windows);
    EXPECT_EQ(printed,
              manager.is_windows ? "[WindowFocus] Win32 API initialized successfully\n" : "");
    // With detection, a target that matches nothing gives false; without it, every window still
    // counts.
    manager.set_target_windows("no window has this title 7f3a");
    EXPECT_EQ(manager.is_target_window_focused(), !manager.is_windows);
}

TEST(WindowFocusPlatform, ModuleFunctionsUseTheProcessWideManager) {
    dravolin::set_targets(" One, Two ");
    EXPECT_EQ(dravolin::get_window_focus_manager().target_windows(), (Strings{"one", "two"}));
    EXPECT_EQ(&dravolin::get_window_focus_manager(), &dravolin::get_window_focus_manager());
    dravolin::set_targets("");
    EXPECT_TRUE(dravolin::is_target_focused());
}
