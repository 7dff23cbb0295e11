// The note of held keys and buttons in the runtime folder, as the program keeps it on Windows:
// written before each down event, cleared after the up event, and what a run that ended in a
// press left in it released by the next start that takes it over.
#include "core/platform/held_input.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/input_handler.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/file_system.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using dravolin::FakeInjection;
using dravolin::Humanizer;
using dravolin::InputHandler;
using Kind = FakeInjection::Kind;

namespace {

// A runtime folder of the test's own.
struct Folder {
    Folder() {
        path =
            fs::temp_directory_path() / ("dravolin-held-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(GetTickCount64()));
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string utf8() const { return dravolin::path_to_utf8(path); }
    fs::path note() const { return path / "dravolin-spammer.held"; }

    fs::path path;
};

// The note's lines that name something, as a later start would read them now.
std::vector<std::string> named_in(const fs::path& note) {
    std::ifstream file(note, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Records each call with what the note names at that moment: what a start would find if this
// run ended right then.
class NoteReadingInjection : public FakeInjection {
  public:
    explicit NoteReadingInjection(fs::path note) : _note(std::move(note)) {}

    bool press(const dravolin::Key& key) override { return _seen(key, "down "); }
    bool release(const dravolin::Key& key) override { return _seen(key, "up "); }

    std::vector<std::pair<std::string, std::vector<std::string>>> seen;

  private:
    // "key_down shift", "button_up left".
    bool _seen(const dravolin::Key& key, const std::string& edge) {
        seen.emplace_back((key.has_button_name() ? "button_" : "key_") + edge + key.press_name(),
                          named_in(_note));
        return true;
    }
    fs::path _note;
};

// What a start that takes over the note in `folder` does: its line, and what it releases.
struct TakeOver {
    std::string output;
    std::vector<std::pair<Kind, std::string>> released;
};

TakeOver take_over(const Folder& folder) {
    Humanizer humanizer;
    auto owned = std::make_unique<FakeInjection>();
    FakeInjection* injection = owned.get();
    InputHandler handler(&humanizer, std::move(owned));
    dravolin::test_support::CapturedOutput output;
    handler.take_over_held_input(folder.utf8());
    TakeOver done{output.take(), {}};
    for (const auto& call : injection->calls()) done.released.emplace_back(call.kind, call.name);
    return done;
}

const TakeOver RELEASES_SHIFT_AND_LEFT = {
    "[InputHandler] Released what an ended run held: shift, mouse_left\n",
    {{Kind::KEY_UP, "shift"}, {Kind::BUTTON_UP, "left"}}};

constexpr const wchar_t* CHILD_VARIABLE = L"DRAVOLIN_HELD_NOTE_CHILD";

// Started again as a child with CHILD_VARIABLE naming a folder, this program is a run that holds
// shift and the left button in its note there and waits, until it is killed.
const bool RUN_AS_CHILD = [] {
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(CHILD_VARIABLE, folder, MAX_PATH) == 0) return false;
    auto record = dravolin::open_held_input_record(dravolin::path_to_utf8(fs::path(folder)));
    if (!record) ExitProcess(2);
    FakeInjection none;
    record->release_left_held(none);
    record->note_down("shift", false);
    record->note_down("left", true);
    Sleep(INFINITE);
    return true;
}();

}  // namespace

TEST(HeldInputNote, NamesAPressFromBeforeItsDownUntilAfterItsUp) {
    Folder folder;
    Humanizer humanizer;
    auto owned = std::make_unique<NoteReadingInjection>(folder.note());
    NoteReadingInjection* injection = owned.get();
    InputHandler handler(&humanizer, std::move(owned));
    handler.take_over_held_input(folder.utf8());

    handler.perform_action("Shift", 0.0);
    handler.perform_action("left_click", 0.0);

    using Seen = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const Seen expected = {
        {"key_down shift", {"key shift"}},
        {"key_up shift", {"key shift"}},
        {"button_down left", {"button left"}},
        {"button_up left", {"button left"}},
    };
    EXPECT_EQ(injection->seen, expected);
    EXPECT_TRUE(named_in(folder.note()).empty());
}

// A run that ended while it held shift and the left button left them in its note; the start
// that takes the note over releases exactly those, says so, and starts a clean note.
TEST(HeldInputNote, AStartTakingOverALeftNoteReleasesExactlyWhatItNames) {
    Folder folder;
    {
        auto ended = dravolin::open_held_input_record(folder.utf8());
        ASSERT_NE(ended, nullptr);
        FakeInjection none;
        EXPECT_TRUE(ended->release_left_held(none).empty());
        ended->note_down("shift", false);
        ended->note_down("a", false);
        ended->note_up("a", false);
        ended->note_down("left", true);
    }  // the run ends here without its releases
    ASSERT_EQ(named_in(folder.note()), (std::vector<std::string>{"key shift", "button left"}));

    TakeOver done = take_over(folder);
    EXPECT_EQ(done.output, RELEASES_SHIFT_AND_LEFT.output);
    EXPECT_EQ(done.released, RELEASES_SHIFT_AND_LEFT.released);
    // The start's own note, with nothing in it, went with its clean end.
    EXPECT_FALSE(fs::exists(folder.note()));
}

// The note outlives a run killed outright (TerminateProcess, as by the task manager).
TEST(HeldInputNote, ANoteOutlivesARunKilledInAPress) {
    Folder folder;
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) + L"\"";
    SetEnvironmentVariableW(CHILD_VARIABLE, folder.path.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &child);
    SetEnvironmentVariableW(CHILD_VARIABLE, nullptr);
    ASSERT_TRUE(started);
    const std::vector<std::string> held = {"key shift", "button left"};
    bool noted =
        dravolin::test_support::wait_until([&] { return named_in(folder.note()) == held; });
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_TRUE(noted);

    TakeOver done = take_over(folder);
    EXPECT_EQ(done.output, RELEASES_SHIFT_AND_LEFT.output);
    EXPECT_EQ(done.released, RELEASES_SHIFT_AND_LEFT.released);
}

// A run that released everything leaves no note, and the next start releases nothing.
TEST(HeldInputNote, ACleanEndLeavesNothingToRelease) {
    Folder folder;
    {
        auto ended = dravolin::open_held_input_record(folder.utf8());
        ASSERT_NE(ended, nullptr);
        FakeInjection none;
        ended->release_left_held(none);
        ended->note_down("w", false);
        ASSERT_EQ(named_in(folder.note()), std::vector<std::string>{"key w"});
        ended->note_up("w", false);
    }
    EXPECT_FALSE(fs::exists(folder.note()));

    TakeOver done = take_over(folder);
    EXPECT_EQ(done.output, "");
    EXPECT_TRUE(done.released.empty());
}
