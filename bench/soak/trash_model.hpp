#pragma once

// What the desktop's trash must hold: each file a Delete moved there, under files/ with its
// bytes, and beside it under info/ a .trashinfo that names where it came from. The trash is the
// program's own (its data folder is the run's), so it holds nothing else.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dravolin::soak {

class TrashModel {
  public:
    explicit TrashModel(std::filesystem::path trash) : _trash(std::move(trash)) {}

    // A Delete moved `file`, holding `bytes`, to the trash.
    void moved(const std::filesystem::path& file, std::string bytes);
    // Each file the trash holds that it should not, and each it should and does not, one line
    // each.
    std::vector<std::string> differences() const;
    long files() const { return static_cast<long>(_moved.size()); }
    // Takes the trash's word for it, so that one fault is counted once.
    void adopt() { _moved = _on_disk(); }

  private:
    struct Trashed {
        std::string original;  // the absolute path it came from
        std::string bytes;
    };
    std::vector<Trashed> _on_disk() const;

    std::filesystem::path _trash;
    std::vector<Trashed> _moved;
};

}  // namespace dravolin::soak
