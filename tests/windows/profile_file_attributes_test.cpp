// A profile file's attributes across a save, as Explorer and editors leave them: a hidden or
// system profile stays so, and a read-only one is refused and keeps its attribute.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "profiles/profile_store.hpp"

// Records are built with designated initializers that leave the other fields at their defaults,
// which GCC 12 reports as missing initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using dravolin::ProfileData;
using dravolin::ProfileStore;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::string read_bytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

class ProfileFileAttributesTest : public testing::Test {
  protected:
    ProfileFileAttributesTest() {
        std::random_device seed;
        root = fs::temp_directory_path() / ("dravolin-attributes-" + std::to_string(seed()));
        CaptureStdout();
        store.emplace(root);
        store->save_profile(ProfileData{.name = "Keep"});
        GetCapturedStdout();
    }
    ~ProfileFileAttributesTest() override {
        SetFileAttributesW(file().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path file() const { return root / "Keep.json"; }
    std::optional<std::string> save_keys_w() {
        CaptureStdout();
        auto error = store->save_to_file(ProfileData{.name = "Keep", .keys = {"w"}}, file());
        GetCapturedStdout();
        return error;
    }

    fs::path root;
    std::optional<ProfileStore> store;
};

TEST_F(ProfileFileAttributesTest, HiddenAndSystemStayAfterASave) {
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesW(file().c_str(), kept | FILE_ATTRIBUTE_ARCHIVE));
    if ((GetFileAttributesW(file().c_str()) & kept) != kept) {
        GTEST_SKIP() << "this file system keeps no such attributes";
    }
    EXPECT_EQ(save_keys_w(), std::nullopt);
    EXPECT_EQ(GetFileAttributesW(file().c_str()) & kept, kept);
    EXPECT_NE(read_bytes(file()).find("\"w\""), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "Keep.json.tmp"));
}

TEST_F(ProfileFileAttributesTest, ReadOnlyIsRefusedAndStays) {
    ASSERT_TRUE(
        SetFileAttributesW(file().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    const std::string before = read_bytes(file());
    EXPECT_EQ(save_keys_w(), std::string(ProfileStore::READ_ONLY_REASON));
    EXPECT_NE(GetFileAttributesW(file().c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(read_bytes(file()), before);
}

}  // namespace
