#include "core/platform/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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

// As many links as the kernel follows in one path (Linux's MAXSYMLINKS).
constexpr int MAX_LINKS = 40;

constexpr mode_t ANY_WRITE = S_IWUSR | S_IWGRP | S_IWOTH;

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

std::filesystem::path final_target(const std::filesystem::path& file) {
    std::filesystem::path current = file;
    for (int hops = 0; hops <= MAX_LINKS; ++hops) {
        std::error_code error;
        const auto link = std::filesystem::read_symlink(current, error);
        if (error) return current;  // no link (or nothing there): the write goes here
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    errno = ELOOP;
    throw_errno("cannot follow the links of", file);
}

bool is_read_only_file(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return false;
    return (status.st_mode & ANY_WRITE) == 0 || ::access(file.c_str(), W_OK) != 0;
}

void keep_file_nature(const std::filesystem::path& original,
                      const std::filesystem::path& replacement) {
    struct stat status {};
    if (::stat(original.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    // Owner first: a change of owner clears the set-user-ID and set-group-ID bits. Only root
    // may give a file away, and a group only its members: a user saving their own file needs
    // neither.
    if (::chown(replacement.c_str(), status.st_uid, status.st_gid) != 0) {
        [[maybe_unused]] const int ignored =
            ::chown(replacement.c_str(), static_cast<uid_t>(-1), status.st_gid);
    }
    if (::chmod(replacement.c_str(), status.st_mode & 07777) != 0) {
        throw_errno("cannot set the mode of", replacement);
    }
}

}  // namespace dravolin
