#include "core/platform/file_system.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace dravolin {

namespace {

[[noreturn]] void throw_errno(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path_to_utf8(path));
}

// Makes a rename inside the directory durable; a failure only loses durability, not data.
void sync_directory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void close_keeping_errno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Writes everything, flushes it to the device and closes the descriptor. Returns the step that
// failed, errno telling why, or nullptr.
const char* write_and_close(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            close_keeping_errno(fd);
            return "cannot write";
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) {
        close_keeping_errno(fd);
        return "cannot flush";
    }
    return ::close(fd) == 0 ? nullptr : "cannot close";
}

}  // namespace

std::filesystem::path executable_directory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path();
    return exe.parent_path();
}

std::optional<std::filesystem::path> user_data_directory() {
    std::filesystem::path base;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (data_home != nullptr && data_home[0] == '/') {
        base = data_home;
    } else if (home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return base / "dravolin-spammer";
}

void write_file_flushed(const std::filesystem::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw_errno("cannot create", file);
    if (const char* failed = write_and_close(fd, bytes)) {
        const int saved = errno;
        ::unlink(file.c_str());  // a partial file is of no use to anyone
        errno = saved;
        throw_errno(failed, file);
    }
}

void replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (std::rename(source.c_str(), target.c_str()) != 0) throw_errno("cannot replace", target);
    sync_directory(target.parent_path());
}

}  // namespace dravolin
