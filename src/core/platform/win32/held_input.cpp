#include "core/platform/held_input.hpp"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/log.hpp"
#include "core/platform/file_system.hpp"

namespace dravolin {

namespace {

constexpr const wchar_t* NOTE_FILE_NAME = L"dravolin-spammer.held";
constexpr std::string_view KEY_PREFIX = "key ";
constexpr std::string_view BUTTON_PREFIX = "button ";
// The note's size: far more than the few keys a run holds at once.
constexpr DWORD NOTE_SIZE = 4096;

// What an ended run's note names, released by name: keys as they are, buttons as "mouse_<name>".
std::vector<std::string> release_named(std::string_view text, InjectionBackend& injector) {
    std::vector<std::string> released;
    while (!text.empty()) {
        std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.substr(0, KEY_PREFIX.size()) == KEY_PREFIX) {
            std::string name(line.substr(KEY_PREFIX.size()));
            injector.key_up(name);
            released.push_back(std::move(name));
        } else if (line.substr(0, BUTTON_PREFIX.size()) == BUTTON_PREFIX) {
            std::string name(line.substr(BUTTON_PREFIX.size()));
            injector.button_up(name);
            released.push_back("mouse_" + name);
        }
    }
    return released;
}

// The note: one line per key or button held, "key <name>" or "button <name>", and blank lines
// after them, in a file of fixed size that is mapped into memory. A note is a copy into that
// memory, with no call into the system: the system writes the page back to the file by itself,
// also after the process has ended, and a reader of the file sees it at once. (Only a crash of
// the whole system could lose it, and after a restart nothing is held anyway.)
class HeldInputNote : public HeldInputRecord {
  public:
    HeldInputNote(HANDLE file, std::filesystem::path path) : _file(file), _path(std::move(path)) {}

    ~HeldInputNote() override {
        if (_view != nullptr) UnmapViewOfFile(_view);
        if (_mapping != nullptr) CloseHandle(_mapping);
        CloseHandle(_file);
        // A run that released everything leaves nothing behind.
        if (_held.empty()) DeleteFileW(_path.c_str());
    }

    HeldInputNote(const HeldInputNote&) = delete;
    HeldInputNote& operator=(const HeldInputNote&) = delete;

    void note_down(const std::string& name, bool is_button) override {
        std::lock_guard lock(_mutex);
        std::pair<std::string, bool> entry{name, is_button};
        if (std::find(_held.begin(), _held.end(), entry) != _held.end()) return;
        _held.push_back(std::move(entry));
        _write();
    }

    void note_up(const std::string& name, bool is_button) override {
        std::lock_guard lock(_mutex);
        auto entry = std::find(_held.begin(), _held.end(), std::pair{name, is_button});
        if (entry == _held.end()) return;
        _held.erase(entry);
        _write();
    }

    // Reads what the file names, then lays a blank note of its own over it and maps that.
    std::vector<std::string> release_left_held(InjectionBackend& injector) override {
        std::lock_guard lock(_mutex);
        std::vector<std::string> released = release_named(_read(), injector);
        _held.clear();
        _map_blank_note();
        return released;
    }

  private:
    void _write() {
        if (_view == nullptr) return;
        std::string text;
        for (const auto& [name, is_button] : _held) {
            std::size_t line = (is_button ? BUTTON_PREFIX : KEY_PREFIX).size() + name.size() + 1;
            if (text.size() + line > NOTE_SIZE) break;
            text += is_button ? BUTTON_PREFIX : KEY_PREFIX;
            text += name;
            text += '\n';
        }
        std::copy(text.begin(), text.end(), _view);
        if (text.size() < _written) std::fill(_view + text.size(), _view + _written, '\n');
        _written = text.size();
    }

    std::string _read() {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(_file, &size) || size.QuadPart <= 0 || size.QuadPart > NOTE_SIZE) {
            return {};
        }
        std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
        OVERLAPPED at{};  // from the start of the file
        DWORD read = 0;
        if (!ReadFile(_file, text.data(), static_cast<DWORD>(text.size()), &read, &at)) return {};
        text.resize(read);
        return text;
    }

    void _map_blank_note() {
        if (_view != nullptr) return;
        const std::string blank(NOTE_SIZE, '\n');
        OVERLAPPED at{};
        DWORD written = 0;
        LARGE_INTEGER end{};
        end.QuadPart = NOTE_SIZE;
        if (WriteFile(_file, blank.data(), NOTE_SIZE, &written, &at) && written == NOTE_SIZE &&
            SetFilePointerEx(_file, end, nullptr, FILE_BEGIN) && SetEndOfFile(_file)) {
            _mapping = CreateFileMappingW(_file, nullptr, PAGE_READWRITE, 0, NOTE_SIZE, nullptr);
        }
        if (_mapping != nullptr) {
            _view = static_cast<char*>(MapViewOfFile(_mapping, FILE_MAP_WRITE, 0, 0, NOTE_SIZE));
        }
        if (_view == nullptr) {
            log_line("[InputHandler] Cannot keep the note of held keys in " + path_to_utf8(_path) +
                     " (error " + std::to_string(GetLastError()) + ")");
        }
        _written = 0;
    }

    HANDLE _file;
    std::filesystem::path _path;
    HANDLE _mapping = nullptr;
    char* _view = nullptr;  // the note, once mapped
    std::mutex _mutex;
    std::vector<std::pair<std::string, bool>> _held;  // name, is_button
    std::size_t _written = 0;                         // length of the note last written
};

}  // namespace

std::unique_ptr<HeldInputRecord> open_held_input_record(const std::string& folder) {
    const std::filesystem::path path = path_from_utf8(folder) / NOTE_FILE_NAME;
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        log_line("[InputHandler] Cannot keep the note of held keys in " + path_to_utf8(path) +
                 " (error " + std::to_string(GetLastError()) + ")");
        return nullptr;
    }
    return std::make_unique<HeldInputNote>(file, path);
}

}  // namespace dravolin
