// What listing the profiles folder costs when it holds 30 MB of junk beside ten real profiles:
// the list the drop-down shows at start and after every Save, Delete or change on disk, and a
// Save followed by that list. Each kind of junk in a folder of its own:
//   random   30 files of 1,000,000 random bytes (no JSON at all)
//   nameless 30 JSON files of about 1 MB without a "name" member (read to the end)
//   named    30 JSON files of about 1 MB whose "name" member comes first
//   huge     3 files of 10 MB (passed over by size)
// Median wall time of several rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "profiles/profile_store.hpp"

namespace {

namespace fs = std::filesystem;
using dravolin::ProfileData;
using dravolin::ProfileStore;

constexpr int ROUNDS = 7;
constexpr std::size_t MB = 1000 * 1000;

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string random_bytes(std::size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A JSON object of about `size` bytes: a long array of numbers, the name first or not at all.
std::string big_json(std::size_t size, bool named, int index) {
    std::string text = named ? "{\"name\": \"Junk " + std::to_string(index) + "\", " : "{";
    text += "\"data\": [";
    while (text.size() < size) text += "12345, ";
    text += "0]}";
    return text;
}

void fill(const fs::path& folder, const std::string& kind, std::mt19937& random) {
    fs::create_directories(folder);
    for (int i = 0; i < 10; ++i) {
        ProfileData profile;
        profile.name = "Profile " + std::to_string(i);
        profile.keys = {"a", "b", "c"};
        write(folder / (profile.name + ".json"), profile.to_dict().dump(2));
    }
    const int files = kind == "huge" ? 3 : 30;
    for (int i = 0; i < files; ++i) {
        const fs::path file = folder / ("junk " + std::to_string(i) + ".json");
        if (kind == "random") write(file, random_bytes(MB, random));
        if (kind == "nameless") write(file, big_json(MB, false, i));
        if (kind == "named") write(file, big_json(MB, true, i));
        if (kind == "huge") write(file, big_json(10 * MB, true, i));
    }
}

double median_ms(const std::function<void()>& work) {
    std::vector<double> times;
    for (int round = 0; round < ROUNDS; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    const fs::path root = fs::temp_directory_path() / "dravolin-profile-listing-bench";
    fs::remove_all(root);
    std::mt19937 random(7);
    // The store's own lines come first; the figures follow them.
    std::string figures;
    for (const std::string kind : {"none", "random", "nameless", "named", "huge"}) {
        const fs::path folder = root / kind;
        fill(folder, kind, random);
        ProfileStore store(folder);
        std::size_t entries = 0;
        const double list = median_ms([&] { entries = store.list_entries().size(); });
        ProfileData saved;
        saved.name = "Profile 0";
        const double save = median_ms([&] {
            store.save_profile(saved);
            store.list_entries();
        });
        char row[128];
        std::snprintf(row, sizeof row, "%-10s %8zu %12.2f %14.2f\n", kind.c_str(), entries, list,
                      save);
        figures += row;
    }
    std::printf("\nprofile listing, 10 profiles beside the junk, median of %d rounds\n", ROUNDS);
    std::printf("%-10s %8s %12s %14s\n%s", "junk", "entries", "list (ms)", "save+list (ms)",
                figures.c_str());
    fs::remove_all(root);
    return 0;
}
