/*
 * Resolves names to paths under three base folders, reads files whole with a stated reason when
 * that fails, and replaces files in one step. Paths come from slot(), which setBaseDir can
 * override. Reads go through readRegularFile: readFile reduces its result to an optional, and
 * readDataFile adds moving an oversized file aside. Writes go through writeFileAtomic, which
 * writeDataFile calls after a size check and which ends by clearing temporaries of dead processes.
 */
#include "engine/files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log.h"

namespace vendrix::engine {

namespace fs = std::filesystem;

namespace {

// An environment variable that is set but empty counts as unset. With XDG_DATA_HOME unset and
// HOME=/home/u the documents folder is /home/u/.local/share/vendrix; with neither, it falls back
// to the system's temporary folder.
fs::path defaultDir(BaseDir d) {
    switch (d) {
    case BaseDir::Resource:
        return VENDRIX_ASSET_DIR;
    case BaseDir::Documents: {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg) return fs::path(xdg) / "vendrix";
        if (home && *home) return fs::path(home) / ".local/share/vendrix";
        return fs::temp_directory_path() / "vendrix-data";
    }
    case BaseDir::Temporary:
        return fs::temp_directory_path() / "vendrix-tmp";
    }
    return {};
}

// The first call fills every default before it returns, so a setBaseDir made first of all still
// lands on top of the defaults. The enum value is the array index: a new BaseDir needs a larger
// array and loop.
fs::path& slot(BaseDir d) {
    static fs::path dirs[3];
    static bool init = false;
    if (!init) {
        for (int i = 0; i < 3; ++i)
            dirs[i] = defaultDir(static_cast<BaseDir>(i));
        init = true;
    }
    return dirs[static_cast<int>(d)];
}

// write may take only part of the data: if 4 of 10 bytes go out, p moves on by 4 and 6 are left
// for the next round. On false, errno tells the caller why.
bool writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A writer killed between creating its temporary file and the rename leaves "<name>.tmp<pid>"
// behind. Once that process is gone the file is only litter: remove it.
void removeStaleTemporaries(const fs::path& path) {
    std::error_code ec;
    // A bare file name has an empty parent, which cannot be opened as a folder.
    fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::string prefix = path.filename().string() + ".tmp";
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string digits = name.substr(prefix.size());
        // At most nine digits, so the number fits both long and a 32-bit pid_t.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 sends nothing and only tests for the process. ESRCH means it is gone; EPERM
        // would mean it lives under another user, so its file stays.
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            fs::remove(entry.path(), ec);
    }
}

} // namespace

void setBaseDir(BaseDir dir, const fs::path& path) {
    slot(dir) = path;
}
const fs::path& baseDir(BaseDir dir) {
    return slot(dir);
}

fs::path pathForFile(std::string_view name, BaseDir dir) {
    return slot(dir) / fs::path(name);
}

ReadResult readRegularFile(const fs::path& path, std::uintmax_t maxBytes) {
    ReadResult r;
    auto failed = [&r](ReadStatus status, std::string reason) {
        r.status = status;
        r.reason = std::move(reason);
        return r;
    };
    // O_NONBLOCK: opening a named pipe with no writer would otherwise wait for one for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved because the lstat below may overwrite errno. lstat looks at the link itself, so
        // ENOENT from open with a successful lstat means the link is there and its target is not.
        int err = errno;
        struct stat lst {};
        if (err == ENOENT && ::lstat(path.c_str(), &lst) == 0)
            return failed(ReadStatus::NotRegular, "a link to nothing");
        if (err == ENOENT || err == ENOTDIR) return failed(ReadStatus::Missing, "no file");
        if (err == ELOOP) return failed(ReadStatus::NotRegular, "a loop of links");
        return failed(ReadStatus::Failed, std::strerror(err));
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return failed(ReadStatus::Failed, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(ReadStatus::NotRegular, S_ISDIR(st.st_mode)    ? "a folder"
                                              : S_ISFIFO(st.st_mode) ? "a named pipe"
                                              : S_ISSOCK(st.st_mode) ? "a socket"
                                                                     : "a device");
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return failed(ReadStatus::TooLarge, sizeText(static_cast<std::uintmax_t>(st.st_size)));
    }
    // Collected apart from r.text, so a read that fails halfway hands out no partial content.
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[64 * 1024];
    // Reads to the end of the file instead of trusting st_size, which may be out of date by now.
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return failed(ReadStatus::Failed, std::strerror(err));
        }
        data.append(buf, static_cast<size_t>(n));
        // A file that grows while it is read is held to the same limit.
        if (data.size() > maxBytes) {
            ::close(fd);
            return failed(ReadStatus::TooLarge, "more than " + sizeText(maxBytes));
        }
    }
    ::close(fd);
    r.status = ReadStatus::Ok;
    r.text = std::move(data);
    return r;
}

std::optional<std::string> readFile(const fs::path& path) {
    auto r = readRegularFile(path);
    if (r.status != ReadStatus::Ok) return std::nullopt;
    return std::move(r.text);
}

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool writeFileAtomic(const fs::path& path, std::string_view data) {
    std::error_code ec;
    fs::path dir = path.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    // Beside the target, since rename cannot cross file systems.
    fs::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid());
    // A new file or nothing: whatever already has the name (our own leftover from a killed run
    // with the same pid, or a link planted there) is removed, never written through.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(tmp.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0)
        fd = ::open(tmp.c_str(), flags, 0644);
    if (fd < 0) {
        logLine("writeFileAtomic: cannot create " + tmp.string() + ": " + std::strerror(errno));
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close stands first so the descriptor is closed even after a failed write; its own error
    // counts as a failed write too.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        logLine("writeFileAtomic: cannot write " + path.string() + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Makes the rename itself durable. The new content is already in place, so a failure here does
    // not change the result.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    removeStaleTemporaries(path);
    return true;
}

// 1536 bytes give 10 + 512 * 10 / 1024 = 15 tenths, so "1.5 KB"; 15.5 MB reads "15 MB" and 2048
// bytes "2 KB".
std::string sizeText(std::uintmax_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    constexpr const char* units[] = {"KB", "MB", "GB", "TB"};
    constexpr size_t count = sizeof units / sizeof units[0];
    std::uintmax_t unit = 1024;
    size_t u = 0;
    while (u + 1 < count && bytes / unit >= 1024) {
        unit *= 1024;
        ++u;
    }
    // Tenths below ten units, cut rather than rounded: a size just past a limit never reads as
    // the limit itself.
    std::uintmax_t tenths = bytes / unit * 10 + bytes % unit * 10 / unit;
    std::string s = std::to_string(tenths / 10);
    if (tenths < 100 && tenths % 10 != 0) s += "." + std::to_string(tenths % 10);
    return s + " " + units[u];
}

// Appends instead of replacing the extension: save.json becomes save.json.big.
fs::path setAsideName(const fs::path& path) {
    fs::path big = path;
    big += ".big";
    return big;
}

ReadResult readDataFile(const fs::path& path, std::uintmax_t maxBytes) {
    ReadResult r = readRegularFile(path, maxBytes);
    if (r.status != ReadStatus::TooLarge) return r;
    // Built now, while r.reason still holds the size; the failure branch replaces it.
    const std::string what = path.filename().string() + " is " + r.reason + ", past the " +
                             sizeText(maxBytes) + " it may hold";
    fs::path big = setAsideName(path);
    if (::rename(path.c_str(), big.c_str()) != 0) {
        // Failed, not TooLarge: the file still stands under its own name, and the caller must not
        // write over it.
        r.status = ReadStatus::Failed;
        r.reason = "too large, and it cannot be set aside: " + std::string(std::strerror(errno));
        logLine("data file: " + what + "; it cannot be set aside (" + std::strerror(errno) +
                ") and is left as it is");
        return r;
    }
    logLine("data file: " + what + "; not read, kept as " + big.filename().string());
    return r;
}

bool writeDataFile(const fs::path& path, std::string_view data, std::uintmax_t maxBytes) {
    if (data.size() > maxBytes) {
        logLine("data file: " + path.filename().string() + " would be " + sizeText(data.size()) +
                ", past the " + sizeText(maxBytes) + " it may hold; not written");
        return false;
    }
    return writeFileAtomic(path, data);
}

} // namespace vendrix::engine
