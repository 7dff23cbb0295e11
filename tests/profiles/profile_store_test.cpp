/*
 * Runs the profile store on real files in a temporary directory and checks what it returns, what
 * it leaves on disk and the lines it prints. The fixture makes a directory for each test, and
 * quiet_store builds a store over it, which writes Default.json when no JSON file is there yet.
 * Tests then place files by hand or save records, call the store and compare. Output is captured
 * for the whole process and captures cannot nest, so each CaptureStdout has to be ended by
 * GetCapturedStdout before the next begins. The final tests cover how the profiles directory
 * itself is chosen.
 */
#include "profiles/profile_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/platform/file_system.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profiles_directory.hpp"

// Records are built with designated initializers that leave the other fields at their defaults,
// which GCC 12 reports as missing initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using dravolin::path_from_utf8;
using dravolin::path_to_utf8;
using dravolin::ProfileData;
using dravolin::ProfileStore;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as empty
// text, so it shows up as a mismatch in the caller's comparison.
std::string read_bytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Replaces existing contents. The temporary stream closes at the end of the statement, so the
// bytes can be read by the next call. Parent directories are not created, so callers make them
// first.
void write_bytes(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A fresh directory under the system's temporary directory, removed afterwards.
class TempDir : public testing::Test {
  protected:
    TempDir() {
        std::random_device seed;
        // The random number keeps test processes that run at the same time out of each other's
        // files.
        root = fs::temp_directory_path() / ("dravolin-profiles-" + std::to_string(seed()));
        fs::create_directories(root);
    }
    ~TempDir() override {
        // A destructor must not throw, and most tests have no "locked" directory, so errors are
        // dropped. The rights are restored before the removal because the entries of a directory
        // without write permission cannot be deleted.
        std::error_code ignored;
        fs::permissions(root / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }

    // A store over `dir`, its construction's output discarded.
    ProfileStore quiet_store(const fs::path& dir) {
        // Building a store may print the line for the saved default profile, which would otherwise
        // mix with the output a test expects. Because of the capture, this must not be called
        // while a test is capturing.
        CaptureStdout();
        ProfileStore store(dir);
        GetCapturedStdout();
        return store;
    }

    fs::path root;
};

using ProfileStoreTest = TempDir;

TEST_F(ProfileStoreTest, FirstStartCreatesTheDirectoryAndTheDefaultProfile) {
    // Two levels are missing, so the store has to create the parents as well.
    const fs::path dir = root / "nested" / "profiles";
    CaptureStdout();
    ProfileStore store(dir);
    EXPECT_EQ(GetCapturedStdout(), "[ConfigManager] Saved profile: Default\n");
    const std::string text = read_bytes(dir / "Default.json");
    EXPECT_EQ(text, dravolin::dump_profile_json(ProfileData{}.to_dict()));
    // The file ends with the closing brace, with no line break after it.
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(store.list_profiles(), std::vector<std::string>{"Default"});
}

TEST_F(ProfileStoreTest, AnyJsonFileAtStartKeepsTheDefaultProfileAway) {
    struct Case {
        const char* file;
        bool default_written;
    };
    // The extension alone decides, in capitals or not, and the broken contents do not matter. The
    // last name ends in ".tmp", the ending that saves use for their unfinished file, and so does
    // not count as a profile.
    for (const Case c : {Case{"broken.json", false}, Case{"UPPER.JSON", false},
                         Case{"notes.txt", true}, Case{"profile.json.tmp", true}}) {
        // A directory for each case, so that a file from an earlier row cannot influence the next.
        const fs::path dir = root / c.file / "profiles";
        fs::create_directories(dir);
        write_bytes(dir / c.file, "{not json");
        quiet_store(dir);
        EXPECT_EQ(fs::exists(dir / "Default.json"), c.default_written) << c.file;
    }
}

TEST_F(ProfileStoreTest, SaveLoadDeleteAndTheirLines) {
    ProfileStore store = quiet_store(root);
    const ProfileData profile{.name = "My Profile!", .keys = {"q"}, .spacebar_enabled = true};

    CaptureStdout();
    EXPECT_TRUE(store.save_profile(profile));
    // Both names lead to "My Profile.json", because the exclamation mark is dropped from file
    // names. The record read back still carries it.
    EXPECT_TRUE(store.profile_exists("My Profile!"));
    EXPECT_TRUE(store.profile_exists("My Profile"));
    const auto loaded = store.load_profile("My Profile!");
    EXPECT_TRUE(store.delete_profile("My Profile!"));
    // A delete that finds no file returns false and prints nothing; the "not found" line below
    // comes from the load after it.
    EXPECT_FALSE(store.delete_profile("My Profile!"));
    EXPECT_FALSE(store.load_profile("My Profile!"));
    EXPECT_EQ(GetCapturedStdout(),
              "[ConfigManager] Saved profile: My Profile!\n"
              "[ConfigManager] Loaded profile: My Profile!\n"
              "[ConfigManager] Deleted profile: My Profile!\n"
              "[ConfigManager] Profile not found: My Profile!\n");
    EXPECT_EQ(loaded, profile);
}

TEST_F(ProfileStoreTest, FileNameRuleKeepsLettersNumbersSpacesHyphensAndUnderscores) {
    struct Case {
        std::string name;
        std::string file;
    };
    // Other characters are dropped, not replaced, then outer blanks are trimmed, and an empty
    // result becomes "Default": "v1.2" gives "v12" and "!?.,;" gives "Default". Device names get
    // an underscore in any case, but only as the whole name, so CONSOLE is left alone. Some
    // literals are split because a hex escape would otherwise take the following "e" or "b" as
    // another digit.
    const std::vector<Case> cases{
        {"My Profile!", "My Profile.json"},
        {"", "Default.json"},
        {"   ", "Default.json"},
        {"!?.,;", "Default.json"},
        {"  a-b_c 2  ", "a-b_c 2.json"},
        {"v1.2", "v12.json"},
        {"../../escape", "escape.json"},
        {"..\\..\\x:y", "xy.json"},
        {"/etc/passwd", "etcpasswd.json"},
        {"tab\there", "tabhere.json"},
        {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
         "e",
         "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
         "e.json"},
        {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
         "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.json"},
        {"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8.json"},  // Cyrillic
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC.json"},  // CJK
        {"\xD9\xA3\xD9\xA4", "\xD9\xA3\xD9\xA4.json"},                  // Arabic-Indic digits
        {"x\xF0\x9F\x98\x80y \xE2\x82\xAC", "xy.json"},                 // emoji, euro sign
        {"bad\xFF"
         "byte",
         "badbyte.json"},
        // Windows would open a device for these, whatever the extension.
        {"CON", "CON_.json"},
        {"nul", "nul_.json"},
        {"Com1", "Com1_.json"},
        {"LPT\xC2\xB9", "LPT\xC2\xB9_.json"},
        {"CONSOLE", "CONSOLE.json"},
    };
    ProfileStore store = quiet_store(root);
    for (const auto& c : cases) {
        const fs::path path = store.profile_path(c.name);
        // Names with separators or dots, such as "../../escape", must still end up directly in the
        // profiles directory.
        EXPECT_EQ(path.parent_path(), store.profiles_dir()) << c.name;
        EXPECT_EQ(path_to_utf8(path.filename()), c.file) << c.name;
    }
}

TEST_F(ProfileStoreTest, NonAsciiNameIsWrittenWithEscapesAndReadBack) {
    ProfileStore store = quiet_store(root);
    // The emoji is neither a letter nor a number, so it is missing from the file name, and the
    // blank before it is trimmed. The name member inside the file keeps it.
    const std::string name = "Zo\xC3\xAB \xE6\x97\xA5 \xF0\x9F\x98\x80";  // Zoë, CJK, emoji
    CaptureStdout();
    ASSERT_TRUE(store.save_profile(ProfileData{.name = name}));
    const auto loaded = store.load_profile(name);
    GetCapturedStdout();

    // Converted explicitly because a path built from a narrow string on Windows is read in the
    // system's code page and not as UTF-8.
    const fs::path file = root / path_from_utf8("Zo\xC3\xAB \xE6\x97\xA5.json");
    ASSERT_TRUE(fs::exists(file));
    const std::string text = read_bytes(file);
    EXPECT_NE(text.find(R"("name": "Zo\u00eb \u65e5 \ud83d\ude00")"), std::string::npos) << text;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, name);
    // The list shows the name from inside the file, emoji included, and not the shorter file name.
    EXPECT_EQ(store.list_profiles(), (std::vector<std::string>{"Default", name}));
}

TEST_F(ProfileStoreTest, ListIsInCodePointOrderWithDuplicatesAndFileNamesForBadFiles) {
    ProfileStore store = quiet_store(root);
    // Removed so that the "Default" in the expected list can come from e.JSON alone.
    fs::remove(root / "Default.json");
    // Files without a usable name, whether it is missing, a number, or the JSON is broken or no
    // object, are listed under their file name without the extension. Capitals sort before small
    // letters, so "Zed" precedes "alpha" and "Default" is kept apart from "default".
    const std::vector<std::pair<std::string, std::string>> files{
        {"a.json", R"({"name": "Zed"})"},
        {"b.json", R"({"name": "alpha"})"},
        {"c.json", R"({"name": "alpha"})"},
        {"d.json", R"({"name": "default"})"},
        {"e.JSON", R"({"name": "Default"})"},
        {"f.json", R"({"name": "\u00c9t\u00e9"})"},  // after every ASCII letter
        {"NoName.json", R"({"keys": []})"},
        {"Broken.json", "{"},
        {"Array.json", "[]"},
        {"Number.json", R"({"name": 42})"},
        {"notes.txt", R"({"name": "never listed"})"},
    };
    for (const auto& [file, text] : files) write_bytes(root / file, text);
    // A directory is not a profile even with the right extension, and subdirectories are not
    // searched.
    fs::create_directories(root / "folder.json");
    fs::create_directories(root / "sub");
    write_bytes(root / "sub" / "deep.json", R"({"name": "deep"})");

    EXPECT_EQ(store.list_profiles(),
              (std::vector<std::string>{"Array", "Broken", "Default", "NoName", "Number", "Zed",
                                        "alpha", "alpha", "default", "\xC3\x89t\xC3\xA9"}));
}

TEST_F(ProfileStoreTest, FileNameAndNameMemberMayDiffer) {
    ProfileStore store = quiet_store(root);
    write_bytes(root / "Foo.json", R"({"name": "Bar"})");
    write_bytes(root / "Nameless.json", R"({"keys": ["q"]})");

    CaptureStdout();
    // Loading by name looks for Bar.json. That Foo.json calls itself "Bar" in the list does not
    // help here.
    EXPECT_FALSE(store.load_profile("Bar"));
    EXPECT_FALSE(store.delete_profile("Bar"));
    const auto nameless = store.load_profile("Nameless");
    EXPECT_EQ(GetCapturedStdout(),
              "[ConfigManager] Profile not found: Bar\n"
              "[ConfigManager] Loaded profile: Nameless\n");
    // The loaded record takes the default name because the file has none, while the list below
    // shows the same file as "Nameless".
    EXPECT_EQ(nameless, (ProfileData{.name = "Default", .keys = {"q"}}));
    EXPECT_EQ(store.list_profiles(), (std::vector<std::string>{"Bar", "Default", "Nameless"}));
}

// Which profile a save under a name would write over: the names sharing its file.
TEST_F(ProfileStoreTest, ProfileInFileOfNamesWhatASaveWouldReplace) {
    ProfileStore store = quiet_store(root);  // Default.json
    write_bytes(root / "Keep.json", R"({"name": "Keep"})");
    write_bytes(root / "Other.JSON", R"({"name": "Renamed"})");
    write_bytes(root / "Bare.json", R"({"keys": []})");
    // The answer is the name the existing file is listed under, not the name asked for: "Other"
    // finds Other.JSON and gives "Renamed", and Bare.json, which has no name member, gives its
    // file name. Without such a file the result is empty.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Keep", "Keep"},         {"Keep!", "Keep"},         {"  Keep  ", "Keep"},
        {"???", "Default"},       {"Other", "Renamed"},      {"Bare", "Bare"},
        {"Keeper", std::nullopt}, {"New one", std::nullopt},
    };
    for (const auto& [name, replaced] : cases) {
        EXPECT_EQ(store.profile_in_file_of(name), replaced) << name;
    }
}

// A file whose extension is written in capitals is listed; loading, saving, deleting and
// profile_exists all mean that same file (on a case-sensitive file system too).
TEST_F(ProfileStoreTest, ExtensionInAnyCaseIsTheSameProfileForEveryOperation) {
    ProfileStore store = quiet_store(root);
    write_bytes(root / "Foo.JSON", R"({"name": "Foo", "keys": ["q"]})");
    ASSERT_EQ(store.list_profiles(), (std::vector<std::string>{"Default", "Foo"}));

    CaptureStdout();
    EXPECT_TRUE(store.profile_exists("Foo"));
    const auto loaded = store.load_profile("Foo");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->keys, std::vector<std::string>{"q"});
    // Has to write into Foo.JSON. A new Foo.json beside it would make the list in the next line
    // show "Foo" twice.
    EXPECT_TRUE(store.save_profile(ProfileData{.name = "Foo", .keys = {"w"}}));
    EXPECT_EQ(store.list_profiles(), (std::vector<std::string>{"Default", "Foo"}));
    EXPECT_EQ(store.load_profile("Foo")->keys, std::vector<std::string>{"w"});
    // The beginning of a file name is not a match.
    EXPECT_FALSE(store.profile_exists("Fo"));
    EXPECT_TRUE(store.delete_profile("Foo"));
    EXPECT_FALSE(store.profile_exists("Foo"));
    EXPECT_EQ(GetCapturedStdout(),
              "[ConfigManager] Loaded profile: Foo\n"
              "[ConfigManager] Saved profile: Foo\n"
              "[ConfigManager] Loaded profile: Foo\n"
              "[ConfigManager] Deleted profile: Foo\n");
    EXPECT_EQ(store.list_profiles(), std::vector<std::string>{"Default"});
}

// "Loaded profile" only for a profile actually built: one error line, naming the file.
TEST_F(ProfileStoreTest, BadFilesGiveAFailedLoadWithTheErrorLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Covers text that is not JSON, including an empty file and invalid UTF-8, then valid JSON
    // that is no object, then members of the wrong type.
    const std::vector<Case> cases{
        {"{\"name\": ", "parse error"},
        {"", "parse error"},
        {"{\"name\": \"bad \xFF\"}", "parse error"},
        {"[1, 2]", "the top-level value must be an object"},
        {"null", "the top-level value must be an object"},
        {R"({"keys": [1]})", R"(member "keys" must be an array of strings)"},
        {R"({"hotkeys": {"hold": {"enabled": "no"}}})",
         R"(member "hotkeys.hold.enabled" must be true or false)"},
    };
    ProfileStore store = quiet_store(root);
    for (const auto& c : cases) {
        write_bytes(root / "Bad.json", c.text);
        CaptureStdout();
        EXPECT_FALSE(store.load_profile("Bad"));
        // The same file is loaded a second time by path, so both ways in must report the error
        // alike. That is why two line breaks are counted below.
        const auto loaded = store.load_file(root / "Bad.json", "Bad");
        const std::string output = GetCapturedStdout();
        const std::string line = "[ConfigManager] Error loading profile: Bad.json: ";
        EXPECT_EQ(output.substr(0, line.size()), line) << output;
        EXPECT_NE(output.find(c.error), std::string::npos) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;  // one per load
        EXPECT_FALSE(loaded.profile);
        EXPECT_NE(loaded.error.find(c.error), std::string::npos) << loaded.error;
        // The JSON library starts its messages with a bracketed exception tag, which must not
        // reach the user.
        EXPECT_EQ(loaded.error.find("[json.exception"), std::string::npos) << loaded.error;
    }
}

// A value the engine cannot take costs that value only: the profile loads, and a line names
// the profile, the member and why.
TEST_F(ProfileStoreTest, ABadRunValueLoadsTheRestWithALineForIt) {
    ProfileStore store = quiet_store(root);
    // The delay of 1 lies below the smallest allowed 10, while the hold range and the press count
    // are valid.
    write_bytes(root / "Fast.json",
                R"({"name": "Fast", "keys": ["q"], "timing": {"delay_ms": 1, "hold_ms": [5, 9]},)"
                R"( "stop_after": {"presses": 30}})");
    CaptureStdout();
    const auto loaded = store.load_profile("Fast");
    EXPECT_EQ(GetCapturedStdout(),
              "[ConfigManager] Loaded profile: Fast\n"
              "[ConfigManager] Profile Fast: \"timing.delay_ms\" left at its default: The mean "
              "delay must be 10 to 60000 ms\n");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->keys, std::vector<std::string>{"q"});
    // The 50 is the default that takes the place of the refused 1; the hold range of 5 to 9 comes
    // from the file.
    EXPECT_EQ(loaded->timing, (dravolin::RunTiming{50, 5, 9}));
    EXPECT_EQ(loaded->stop_after, (dravolin::StopAfter{dravolin::StopAfter::Unit::presses, 30}));
}

// Each entry is one file: look-alike copies, a name the file name rule maps elsewhere, a file
// name that is not UTF-8; loading, saving and deleting an entry touch its own file only.
TEST_F(ProfileStoreTest, EntriesStandForFilesAndTellLookAlikesApart) {
    ProfileStore store = quiet_store(root);
    fs::remove(root / "Default.json");
    write_bytes(root / "Alpha.json", R"({"name": "Alpha", "keys": ["a"]})");
    write_bytes(root / "Alpha copy.json", R"({"name": "Alpha", "keys": ["c"]})");
    // The list and the load must both settle on the first of the two names.
    write_bytes(root / "Twice.json", R"({"name": "First", "name": "Second", "keys": ["t"]})");
    write_bytes(root / "Hash.json", R"({"name": "###", "keys": ["h"]})");
    // Not valid JSON as a whole, but the name stands before the break, so the entry is still
    // labelled "Early".
    write_bytes(root / "Early.json", "{\"name\": \"Early\", \"keys\": [");  // cut off
    std::vector<std::string> expected_labels{"###", "Alpha", "Alpha (Alpha copy.json)", "Early",
                                             "First"};
#ifndef _WIN32
    // The byte 0xE9 alone is not UTF-8, so the label shows the replacement character U+FFFD
    // instead. The path in the entry must still open the file.
    write_bytes(root / "Caf\xE9.json", R"({"keys": ["n"]})");
    // Position 3 lies after the two Alpha labels and before "Early", where "Caf" sorts.
    expected_labels.insert(expected_labels.begin() + 3, "Caf\xEF\xBF\xBD");
#endif
    const auto entries = store.list_entries();
    std::vector<std::string> labels;
    for (const auto& entry : entries) labels.push_back(entry.label);
    EXPECT_EQ(labels, expected_labels);

    // Each entry loads its own file's keys ("Early" is cut off and loads none).
    std::map<std::string, std::vector<std::string>> keys;
    CaptureStdout();
    // Loads by path and stores the keys by label, which works because the labels differ from one
    // another. The two Alpha files would otherwise overwrite each other in the map.
    for (const auto& entry : entries) {
        const auto loaded = store.load_file(entry.file, entry.label);
        keys[entry.label] = loaded.profile ? loaded.profile->keys : std::vector<std::string>{};
    }
    const auto copy = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.label == "Alpha (Alpha copy.json)";
    });
    // The record is named "Alpha", whose own file would be Alpha.json. Given a path, the save must
    // go to the copy, which the load of Alpha.json in the next line confirms.
    const auto saved = store.save_to_file(ProfileData{.name = "Alpha", .keys = {"x"}}, copy->file);
    const auto original = store.load_file(root / "Alpha.json", "Alpha").profile;
    const auto deleted = store.delete_file(copy->file, "Alpha");
    GetCapturedStdout();
    std::map<std::string, std::vector<std::string>> expected_keys{
        {"###", {"h"}},
        {"Alpha", {"a"}},
        {"Alpha (Alpha copy.json)", {"c"}},
        {"Early", {}},
        {"First", {"t"}}};
#ifndef _WIN32
    expected_keys["Caf\xEF\xBF\xBD"] = {"n"};
#endif
    EXPECT_EQ(keys, expected_keys);
    // The result of saving and deleting by path is an error text, so an empty optional means
    // success.
    EXPECT_EQ(saved, std::nullopt);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->keys, std::vector<std::string>{"a"});
    EXPECT_EQ(deleted, std::nullopt);
    EXPECT_TRUE(fs::exists(root / "Alpha.json"));
    EXPECT_FALSE(fs::exists(root / "Alpha copy.json"));
    EXPECT_TRUE(fs::exists(root / "Hash.json"));
    // By the file name rule "###" belongs to Default.json. Working with that entry must not have
    // created the file.
    EXPECT_FALSE(fs::exists(root / "Default.json"));
}

// Listing reads a file no further than its name member, and never past the search limit: a
// large file lists as quickly as a small one.
TEST_F(ProfileStoreTest, ListingReadsOnlyTheHeadOfEachFile) {
    ProfileStore store = quiet_store(root);
    // As long as the search limit itself, so whatever follows it in a file lies out of reach.
    const std::string pad(dravolin::NAME_SEARCH_LIMIT, ' ');
    // The name starts beyond the limit, so this file is listed as "Late", after its file name. In
    // First.json the name comes before the padding and is found.
    write_bytes(root / "Late.json", "{" + pad + R"("name": "Late name"})");
    write_bytes(root / "First.json", R"({"name": "First name", "keys": [)" + pad + "]}");
    // The "name" inside "hotkeys" must be skipped, since the profile's name is the one at the top
    // level.
    write_bytes(root / "Nested.json", R"({"hotkeys": {"name": "inner"}, "name": "Outer"})");
    EXPECT_EQ(store.list_profiles(),
              (std::vector<std::string>{"Default", "First name", "Late", "Outer"}));
}

// A pipe would block the first read and a huge file cost a long one: both are passed over,
// each named once however often the folder is listed, and loading them fails at once.
TEST_F(ProfileStoreTest, FilesThatAreNoProfilesArePassedOverOnce) {
    ProfileStore store = quiet_store(root);
    // The text around the padding adds 27 bytes, 25 before it and 2 after: 1048576 + 27 gives the
    // 1048603 in the line below.
    write_bytes(root / "Huge.json", "{\"name\": \"Huge\", \"pad\": \"" +
                                        std::string(ProfileStore::MAX_FILE_SIZE, 'x') + "\"}");
    std::vector<std::string> lines{
        "[ConfigManager] Passed over Huge.json: larger than 1 MiB (1048603 bytes)"};
#ifndef _WIN32
    // A pipe without a writer, whose opening for reading would normally wait.
    ASSERT_EQ(mkfifo((root / "Fifo.json").c_str(), 0600), 0);
    lines.push_back("[ConfigManager] Passed over Fifo.json: not a regular file");
#endif
    CaptureStdout();
    EXPECT_EQ(store.list_profiles(), std::vector<std::string>{"Default"});
    // The second listing must give the same result without repeating the lines.
    EXPECT_EQ(store.list_profiles(), std::vector<std::string>{"Default"});
    const std::string output = GetCapturedStdout();
    for (const auto& line : lines) {
        EXPECT_NE(output.find(line + "\n"), std::string::npos) << output;
        // The first and the last place of the line are the same, so it was printed exactly once
        // over both listings.
        EXPECT_EQ(output.find(line), output.rfind(line)) << output;
    }
    CaptureStdout();
    EXPECT_NE(store.load_file(root / "Huge.json", "Huge").error.find("larger than 1 MiB"),
              std::string::npos);
#ifndef _WIN32
    EXPECT_EQ(store.load_file(root / "Fifo.json", "Fifo").error, "not a regular file");
#endif
    GetCapturedStdout();
}

// Each fixture makes the next save of "Keep" fail after a first one succeeded.
TEST_F(ProfileStoreTest, FailedSaveLeavesThePreviousFileIntact) {
    struct Case {
        const char* what;
        std::function<bool(const fs::path& dir)> break_saving;  // false: cannot be set up here
    };
    // A save first writes "Keep.json.tmp". In the first case a directory occupies that name; in
    // the second the folder accepts no new files.
    const std::vector<Case> cases{
        {"new file cannot be created",
         [](const fs::path& dir) { return fs::create_directory(dir / "Keep.json.tmp"); }},
        {"read-only directory",
         [](const fs::path& dir) {
             // Without the write bit no file can be created in the folder, while the existing one
             // can still be read for the comparison.
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
             // Root, and Windows' read-only attribute on a folder, do not stop writing.
             std::ofstream probe(dir / "probe");
             // If the probe file opens, the permissions do not bind this user and the save would
             // succeed, so the case reports that it cannot be set up.
             return !probe.is_open();
         }},
    };
    for (const auto& c : cases) {
        // The fixture's destructor restores the rights of a directory with this name, so it can be
        // removed even when an assertion ends the test early.
        const fs::path dir = root / "locked";
        fs::remove_all(dir);
        ProfileStore store = quiet_store(dir);
        CaptureStdout();
        ASSERT_TRUE(store.save_profile(ProfileData{.name = "Keep", .keys = {"q"}}));
        GetCapturedStdout();
        const std::string before = read_bytes(dir / "Keep.json");
        if (!c.break_saving(dir)) {
            // Printed outside a capture, so the skipped case is visible in the test output.
            std::cout << "(case not run: " << c.what << ", this user can write anyway)\n";
            continue;
        }
        CaptureStdout();
        EXPECT_FALSE(store.save_profile(ProfileData{.name = "Keep", .keys = {"w"}})) << c.what;
        const std::string output = GetCapturedStdout();
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // test for the beginning of the text. The rest of the message depends on the case.
        EXPECT_EQ(output.rfind("[ConfigManager] Error saving profile: ", 0), 0u) << output;
        EXPECT_EQ(read_bytes(dir / "Keep.json"), before) << c.what;
        // Without the rights back, the next round could not empty the folder.
        fs::permissions(dir, fs::perms::owner_all);
    }
}

TEST_F(ProfileStoreTest, FailedReplaceRemovesTheNewFile) {
    ProfileStore store = quiet_store(root);
    // A directory with contents cannot be replaced by a file, so the new file is written but the
    // final step fails.
    fs::create_directories(root / "Taken.json" / "inside");
    CaptureStdout();
    EXPECT_FALSE(store.save_profile(ProfileData{.name = "Taken"}));
    const std::string output = GetCapturedStdout();
    EXPECT_EQ(output.rfind("[ConfigManager] Error saving profile: cannot replace", 0), 0u)
        << output;
    EXPECT_TRUE(fs::exists(root / "Taken.json" / "inside"));
    // The half of the save that did succeed must be cleaned up.
    EXPECT_FALSE(fs::exists(root / "Taken.json.tmp"));
}

// A save puts a new file in the old one's place: that file keeps the old one's mode, and one the
// user made read-only is refused and left as it was.
TEST_F(ProfileStoreTest, SaveKeepsTheModeAndRefusesAReadOnlyFile) {
    const auto write_bits =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    struct Case {
        const char* what;
        fs::perms perms;  // what the file is given before the save
        bool refused;
    };
    // A newly created file gets the mode the umask leaves, 0644 under 022, so 0600 and 0664 both
    // reveal a save that does not carry the mode over.
    const std::vector<Case> cases{
        {"read-only (0444)", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
         true},
#ifndef _WIN32
        // Windows has no mode beyond the read-only attribute.
        {"private (0600)", fs::perms::owner_read | fs::perms::owner_write, false},
        {"group-writable (0664)",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
             fs::perms::group_write | fs::perms::others_read,
         false},
#endif
    };
    ProfileStore store = quiet_store(root);
    for (const auto& c : cases) {
        const fs::path file = root / "Keep.json";
        CaptureStdout();
        // Succeeds in each round because the end of the round before made the file writable again.
        // Its "Saved" line is in the same capture, which is why the error line is searched for
        // anywhere in the output.
        ASSERT_TRUE(store.save_profile(ProfileData{.name = "Keep", .keys = {"q"}}));
        fs::permissions(file, c.perms);
        const std::string before = read_bytes(file);
        const auto error = store.save_to_file(ProfileData{.name = "Keep", .keys = {"w"}}, file);
        const std::string output = GetCapturedStdout();
        // Must hold for the refused save as well, which may not touch the mode.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, c.perms) << c.what;
        if (c.refused) {
            EXPECT_EQ(error, std::string(ProfileStore::READ_ONLY_REASON)) << c.what;
            EXPECT_NE(output.find("[ConfigManager] Error saving profile: the file is read-only\n"),
                      std::string::npos)
                << output;
            EXPECT_EQ(read_bytes(file), before) << c.what;
        } else {
            EXPECT_EQ(error, std::nullopt) << c.what;
            EXPECT_NE(read_bytes(file).find("\"w\""), std::string::npos) << c.what;
        }
        EXPECT_FALSE(fs::exists(root / "Keep.json.tmp")) << c.what;
        // Adds the write bits for everyone to what the file has, so the next round's first save is
        // not refused.
        fs::permissions(file, write_bits, fs::perm_options::add);
    }
}

#ifndef _WIN32
// A profile that is a link to a shared file stays a link, and the shared file gets the save,
// however the link is written; a link whose target has gone gets the target made again.
TEST_F(ProfileStoreTest, SaveWritesThroughALinkToItsTarget) {
    // The store gets a subdirectory, which leaves room beside it for the folder the links point
    // into.
    ProfileStore store = quiet_store(root / "profiles");
    fs::create_directories(root / "shared");
    const fs::path shared = root / "shared" / "Team.json";
    struct Case {
        const char* what;
        std::function<void()> make_link;
        bool target_kept;  // false: the save makes it anew
    };
    const fs::path link = root / "profiles" / "Team.json";
    // A relative target counts from the folder of the link and not from the working directory. The
    // last case removes the shared file after it was written, so the link points at nothing when
    // the save begins.
    const std::vector<Case> cases{
        {"absolute link", [&] { fs::create_symlink(shared, link); }, true},
        {"relative link", [&] { fs::create_symlink("../shared/Team.json", link); }, true},
        {"link to a link",
         [&] {
             fs::create_symlink(shared, root / "shared" / "Alias.json");
             fs::create_symlink("../shared/Alias.json", link);
         },
         true},
        {"link whose target is gone",
         [&] {
             fs::remove(shared);
             fs::create_symlink(shared, link);
         },
         false},
    };
    for (const auto& c : cases) {
        // Removes the link and not its target, and does nothing in the first round, when there is
        // none.
        fs::remove(link);
        fs::remove(root / "shared" / "Alias.json");
        write_bytes(shared, R"({"name": "Team", "keys": ["a"]})");
        // A known mode, 0600, to compare with after the save.
        fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write);
        c.make_link();
        CaptureStdout();
        const auto error = store.save_to_file(ProfileData{.name = "Team", .keys = {"b"}}, link);
        const auto loaded = store.load_profile("Team");
        GetCapturedStdout();
        EXPECT_EQ(error, std::nullopt) << c.what;
        // Moving the new file onto the link's own path would have turned the link into a regular
        // file and left the shared one unchanged.
        EXPECT_TRUE(fs::is_symlink(link)) << c.what;
        EXPECT_TRUE(fs::is_regular_file(shared)) << c.what;
        EXPECT_NE(read_bytes(shared).find("\"b\""), std::string::npos) << c.what;
        ASSERT_TRUE(loaded) << c.what;
        EXPECT_EQ(loaded->keys, std::vector<std::string>{"b"}) << c.what;
        // The unfinished file must be gone from the target's folder and from the link's folder
        // alike.
        EXPECT_FALSE(fs::exists(root / "shared" / "Team.json.tmp")) << c.what;
        EXPECT_FALSE(fs::exists(root / "profiles" / "Team.json.tmp")) << c.what;
        // Where the target was gone there was no mode to keep, so it is not compared.
        if (c.target_kept) {
            EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << c.what;
        }
    }

    // A read-only target is refused through the link too.
    fs::permissions(shared, fs::perms::owner_read);
    // The link from the last case is still in place and leads straight to the shared file, whose
    // mode now allows nothing but reading by its owner.
    CaptureStdout();
    EXPECT_EQ(store.save_to_file(ProfileData{.name = "Team"}, link),
              std::string(ProfileStore::READ_ONLY_REASON));
    GetCapturedStdout();
    EXPECT_TRUE(fs::is_symlink(link));
    fs::permissions(shared, fs::perms::owner_all);

    // A loop of links is an error with a line, and writes nothing.
    fs::remove(link);
    // Team.json points to Loop.json and Loop.json back to Team.json, so following them never
    // reaches a file.
    fs::create_symlink("Loop.json", link);
    fs::create_symlink("Team.json", root / "profiles" / "Loop.json");
    CaptureStdout();
    const auto loop_error = store.save_to_file(ProfileData{.name = "Team"}, link);
    const std::string output = GetCapturedStdout();
    ASSERT_TRUE(loop_error);
    EXPECT_NE(loop_error->find("cannot follow the links of"), std::string::npos) << *loop_error;
    // Looks at the link itself without following it, so the question can be answered even in a
    // loop.
    EXPECT_TRUE(fs::is_symlink(link));
}

// A file that cannot be read is listed all the same, under its file name, with the reason, and
// loading it says the same.
TEST_F(ProfileStoreTest, UnreadableFilesAreListedWithTheReason) {
    ProfileStore store = quiet_store(root);
    fs::create_symlink(root / "elsewhere" / "Gone.json", root / "Gone.json");
    write_bytes(root / "Locked.json", R"({"name": "Locked"})");
    fs::permissions(root / "Locked.json", fs::perms::none);
    // Where the user can open the file in spite of its mode, the listing can read it too, and the
    // expectation below changes.
    const bool locked_readable = std::ifstream(root / "Locked.json").is_open();  // root reads all
    std::map<std::string, std::string> unreadable;
    // The reason is empty for a file that could be read.
    for (const auto& entry : store.list_entries()) unreadable[entry.label] = entry.unreadable;
    const std::string gone_reason = "it is a link to " +
                                    path_to_utf8(root / "elsewhere" / "Gone.json") +
                                    ", which does not exist";
    EXPECT_EQ(unreadable["Default"], "");
    EXPECT_EQ(unreadable["Gone"], gone_reason);
    if (locked_readable) {
        EXPECT_EQ(unreadable["Locked"], "");
    } else {
        EXPECT_EQ(unreadable["Locked"], "Permission denied");
    }
    CaptureStdout();
    const auto loaded = store.load_file(root / "Gone.json", "Gone");
    const std::string output = GetCapturedStdout();
    EXPECT_EQ(loaded.error, "cannot read Gone.json: " + gone_reason);
    // The file name appears twice in the line, once from the store's prefix and once from the
    // error itself.
    EXPECT_EQ(output, "[ConfigManager] Error loading profile: Gone.json: " + loaded.error + "\n");
    fs::permissions(root / "Locked.json", fs::perms::owner_all);
}
#endif

// A member given twice reads as its first everywhere: the listing's name and the loaded keys come
// from one and the same object.
TEST_F(ProfileStoreTest, MembersGivenTwiceReadAsTheFirst) {
    ProfileStore store = quiet_store(root);
    // The listing takes the name from the head of the file, while loading parses all of it. Taking
    // the last of the repeated members in one of the two would show "First" with the keys of
    // "Second".
    write_bytes(root / "Twice.json",
                R"({"name": "First", "keys": ["a"], "hotkeys": {"hold": {"key": "F7"}},)"
                R"( "name": "Second", "keys": ["b"], "hotkeys": {"hold": {"key": "F8"}}})");
    const auto entries = store.list_entries();
    // Searched by path, because the label is what the test checks next.
    const auto twice = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& e) { return e.file == root / "Twice.json"; });
    ASSERT_NE(twice, entries.end());
    EXPECT_EQ(twice->label, "First");
    CaptureStdout();
    const auto loaded = store.load_file(twice->file, twice->label).profile;
    GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, "First");
    EXPECT_EQ(loaded->keys, std::vector<std::string>{"a"});
    EXPECT_EQ(loaded->hotkeys.hold.key_name, std::optional<std::string>("F7"));
}

// Names come from files a hand edited: the store's lines show their line breaks and other
// control characters escaped, one line each.
TEST_F(ProfileStoreTest, LinesShowControlCharactersInNamesEscaped) {
    ProfileStore store = quiet_store(root);
    CaptureStdout();
    // The file name loses the control characters and the bracket and becomes "Twolines31m.json",
    // while the name member keeps them.
    EXPECT_TRUE(store.save_profile(ProfileData{.name = "Two\nlines\t\x1b[31m"}));
    EXPECT_EQ(GetCapturedStdout(), "[ConfigManager] Saved profile: Two\\nlines\\t\\x1b[31m\n");
    // Escaping is for the printed lines alone; the list returns the name as it is, so that it can
    // be passed back to the store.
    EXPECT_EQ(store.list_profiles(), (std::vector<std::string>{"Default", "Two\nlines\t\x1b[31m"}));
}

TEST_F(ProfileStoreTest, NameThatIsNotUtf8FailsToSaveWithALine) {
    ProfileStore store = quiet_store(root);
    CaptureStdout();
    // The file name rule would drop the bad byte and give "bad.json", but the JSON writer refuses
    // the name. The store reports that as a failed save and lets no exception out.
    EXPECT_FALSE(store.save_profile(ProfileData{.name = "bad\xFF"}));
    const std::string output = GetCapturedStdout();
    EXPECT_EQ(output.rfind("[ConfigManager] Error saving profile: ", 0), 0u) << output;
    EXPECT_FALSE(fs::exists(root / "bad.json"));
}

TEST_F(ProfileStoreTest, DefaultProfileIsTheFirstListedOrANewOne) {
    ProfileStore store = quiet_store(root);
    CaptureStdout();
    store.save_profile(ProfileData{.name = "b", .keys = {"b"}});
    store.save_profile(ProfileData{.name = "a", .keys = {"a"}});
    // "Default" sorts before "a" and "b" because capitals come first, so the order of saving plays
    // no part.
    EXPECT_EQ(store.get_default_profile(), (ProfileData{.name = "Default"}));
    store.delete_profile("Default");
    EXPECT_EQ(store.get_default_profile(), (ProfileData{.name = "a", .keys = {"a"}}));
    write_bytes(root / "0.json", "{");  // listed first, fails to load
    // When the first listed file fails to load, the result is a fresh default record and not the
    // next profile, "a".
    EXPECT_EQ(store.get_default_profile(), ProfileData{});
    fs::remove(root / "0.json");
    store.delete_profile("a");
    store.delete_profile("b");
    EXPECT_EQ(store.get_default_profile(), ProfileData{});
    GetCapturedStdout();
    EXPECT_FALSE(fs::exists(root / "Default.json"));  // the fresh default is not saved
}

// No folder to write to: the store says why, lists nothing and writes nowhere else.
TEST_F(ProfileStoreTest, DirectoryThatCannotBeCreatedLeavesAStoreThatSavesNothing) {
    // A regular file where a parent directory is needed stops the creation for every user, which
    // missing permissions would not do for root.
    write_bytes(root / "file", "");
    const fs::path blocked = root / "file" / "profiles";
    CaptureStdout();
    ProfileStore store(blocked);
    EXPECT_FALSE(store.is_usable());
    EXPECT_NE(store.unusable_reason().find(path_to_utf8(blocked)), std::string::npos);
    EXPECT_EQ(store.list_entries().size(), 0u);
    EXPECT_FALSE(store.save_profile(ProfileData{}));
    // Here true means that an error text came back. The given path could be written to, but a
    // store without a directory refuses it all the same.
    EXPECT_TRUE(store.save_to_file(ProfileData{}, root / "Elsewhere.json"));
    const std::string output = GetCapturedStdout();
    EXPECT_EQ(output.rfind("[ConfigManager] No usable profiles directory: cannot create " +
                               path_to_utf8(blocked),
                           0),
              0u)
        << output;
    // A relative path, so this looks in the working directory, where a store with an empty
    // directory path would have put the file.
    EXPECT_FALSE(fs::exists("Default.json"));
    EXPECT_FALSE(fs::exists(root / "Elsewhere.json"));
}

using ProfilesDirectoryTest = TempDir;

TEST_F(ProfilesDirectoryTest, FallsBackWhenTheFirstCannotBeCreatedAndSaysWhy) {
    write_bytes(root / "file", "");
    const fs::path blocked = root / "file" / "profiles";
    const fs::path fallback = root / "user" / "profiles";

    CaptureStdout();
    // Candidates are tried in the given order, and the one passed over leaves its reason in
    // failures.
    auto choice = dravolin::choose_profiles_directory({blocked, fallback});
    const std::string output = GetCapturedStdout();
    EXPECT_EQ(choice.directory, fallback);
    ASSERT_EQ(choice.failures.size(), 1u);
    EXPECT_EQ(choice.failures[0].rfind("cannot create " + path_to_utf8(blocked) + ": ", 0), 0u);
    EXPECT_EQ(output, "[ConfigManager] Using profiles directory: " + path_to_utf8(fallback) + " (" +
                          choice.failures[0] + ")\n");
    EXPECT_TRUE(fs::is_directory(fallback));
    // Whether a directory can be used is found out by writing to it, and that trial file must be
    // gone again.
    EXPECT_TRUE(fs::is_empty(fallback));  // the write test leaves nothing behind

    CaptureStdout();
    // With the first candidate usable nothing is printed, although the second one could not be
    // created.
    EXPECT_EQ(dravolin::choose_profiles_directory({fallback, blocked}).directory, fallback);
    EXPECT_EQ(GetCapturedStdout(), "");

    CaptureStdout();
    EXPECT_EQ(dravolin::choose_profiles_directory({blocked}).directory, std::nullopt);
    // An empty list has no reason to report, so its line says "none known".
    EXPECT_EQ(dravolin::choose_profiles_directory({}).directory, std::nullopt);
    EXPECT_EQ(GetCapturedStdout(),
              "[ConfigManager] No usable profiles directory: " + choice.failures[0] +
                  "\n[ConfigManager] No usable profiles directory: none known\n");
}

TEST_F(ProfilesDirectoryTest, DefaultsAreBesideTheExecutableThenPerUser) {
#ifdef _WIN32
    // Points the per-user data folder into the test's directory, so the expected path does not
    // depend on the account running the test.
    ASSERT_EQ(_putenv_s("APPDATA", path_to_utf8(root).c_str()), 0);
    const fs::path per_user = root / "DRAVOLIN SPAMMER" / "profiles";
#else
    ASSERT_EQ(setenv("XDG_DATA_HOME", root.c_str(), 1), 0);
    const fs::path per_user = root / "dravolin-spammer" / "profiles";
#endif
    const auto candidates = dravolin::default_profiles_directories();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].filename(), "profiles");
    // The first candidate lies beside the running test program, whose folder must exist even if
    // "profiles" does not.
    EXPECT_TRUE(fs::exists(candidates[0].parent_path()));
    EXPECT_EQ(candidates[1], per_user);

    // Installed into a shared program folder, writable or not: the per-user directory only.
    EXPECT_EQ(dravolin::default_profiles_directories(root / "usr" / "bin"),
              std::vector<fs::path>{per_user});
    // Neither this folder nor usr/bin above is ever created, so the answers follow from the paths.
    // A folder outside the shared locations gets its own "profiles" first and the per-user one
    // second.
    EXPECT_EQ(dravolin::default_profiles_directories(root / "unpacked" / "binaries"),
              (std::vector<fs::path>{root / "unpacked" / "binaries" / "profiles", per_user}));
}

}  // namespace
