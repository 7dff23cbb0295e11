/*
 * Keeps the list of files the Deletes should have put in the trash and compares it with the disk.
 * The disk side is read afresh for each comparison, by walking the info entries and pairing each
 * with its file's bytes. Entries match on original path and bytes together, as plain strings, so
 * both sides must spell a path alike.
 */
#include "trash_model.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace dravolin::soak {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view INFO_EXTENSION = ".trashinfo";

std::string read_bytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The trash names the original path as a URL path: "%20" for a blank, and so on.
std::string percent_decoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the "%": "a%20b" becomes "a b", while the "%" that
        // ends "50%" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The "Path=" line of a .trashinfo; empty when it has none.
std::string original_path(const fs::path& info) {
    std::istringstream lines(read_bytes(info));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Path=", 0) == 0) return percent_decoded(line.substr(5));
    }
    return {};
}

}  // namespace

void TrashModel::moved(const fs::path& file, std::string bytes) {
    // Made absolute and normalized as text, without resolving links: "/a/b/../c" is kept as
    // "/a/c".
    _moved.push_back({fs::absolute(file).lexically_normal().string(), std::move(bytes)});
}

std::vector<TrashModel::Trashed> TrashModel::_on_disk() const {
    std::vector<Trashed> found;
    std::error_code missing;
    // With the error code, a missing info folder gives an empty walk instead of an exception.
    for (const auto& entry : fs::directory_iterator(_trash / "info", missing)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(INFO_EXTENSION)) continue;
        const fs::path file =
            _trash / "files" / name.substr(0, name.size() - INFO_EXTENSION.size());
        // Looks at the link itself, so a trashed link whose target is gone still counts as there.
        const bool there = fs::exists(fs::symlink_status(file));
        found.push_back({original_path(entry.path()), there ? read_bytes(file) : "(no file)"});
    }
    return found;
}

std::vector<std::string> TrashModel::differences() const {
    std::vector<Trashed> unexpected = _on_disk();
    std::vector<std::string> differences;
    for (const Trashed& wanted : _moved) {
        const auto found = std::find_if(unexpected.begin(), unexpected.end(), [&](const auto& t) {
            return t.original == wanted.original && t.bytes == wanted.bytes;
        });
        if (found != unexpected.end()) {
            // A match is used up, so duplicates count: two equal Deletes against one entry on disk
            // leave one line.
            unexpected.erase(found);
        } else {
            differences.push_back("the trash holds no file from " + wanted.original +
                                  " with the bytes it had when deleted");
        }
    }
    for (const Trashed& stray : unexpected)
        differences.push_back("the trash holds a file from " + stray.original +
                              " that no Delete moved there (" + std::to_string(stray.bytes.size()) +
                              " bytes)");
    return differences;
}

}  // namespace dravolin::soak
