// Atomic file replacement beside the target, following symbolic links.
#ifndef _WIN32
#include "replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <pthread.h>

namespace {

constexpr int kMaxLinks = 40;  // as the system's own limit on links in a path

std::atomic<const std::atomic<int>*> g_stopFlag{nullptr};

// The temporary file being written, for the signal handler: a fixed buffer (no allocation, never
// freed) that is valid while g_tempInProgress is set.
char g_tempPath[PATH_MAX + 64];
std::atomic<bool> g_tempInProgress{false};
// The temporary file of a replacement that another copy of this code in the process may be
// writing (the module's, for the settings store): removed with the one above.
char g_otherTempPath[PATH_MAX + 64];
std::atomic<bool> g_otherTempKnown{false};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    if (S_ISSOCK(mode))
        return "it is a socket";
    return "it is not a regular file";
}

// Blocks every signal of this thread for a scope, so a handler cannot run between two steps.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool FxReplaceTarget(const std::string& path, std::string* target, std::string* reason)
{
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) {  // a new file (or a link to one yet to be made)
                *target = current;
                return true;
            }
            *reason = std::strerror(errno);
            return false;
        }
        if (S_ISREG(info.st_mode)) {
            // Refused where a plain write would be (a write-protected file, another user's), though
            // the rename beside it would go through.
            if (::faccessat(AT_FDCWD, current.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
                *reason = std::strerror(errno);
                return false;
            }
            *target = current;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            *reason = KindOf(info.st_mode);
            return false;
        }
        if (links == kMaxLinks) {
            *reason = std::strerror(ELOOP);
            return false;
        }
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof(buffer) - 1);
        if (n < 0) {
            *reason = std::strerror(errno);
            return false;
        }
        const std::string link(buffer, static_cast<size_t>(n));
        current = (link[0] == '/' || current.find('/') == std::string::npos) ? link : FolderOf(current) + "/" + link;
    }
}

std::string FxReplacementTempName(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string suffix = ".tmp" + std::to_string(static_cast<long>(::getpid()));
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    std::string name = NameOf(target);
    if (name.size() + suffix.size() > static_cast<size_t>(nameMax))
        name.resize(static_cast<size_t>(nameMax) > suffix.size() ? static_cast<size_t>(nameMax) - suffix.size() : 0);
    return (target.find('/') == std::string::npos ? std::string() : folder + "/") + name + suffix;
}

bool FxReplaceFile(const std::string& path, const void* data, std::size_t size, std::string* reason, bool durable)
{
    std::string target;
    if (!FxReplaceTarget(path, &target, reason))
        return false;
    const std::string temp = FxReplacementTempName(target);
    if (temp.size() >= sizeof(g_tempPath)) {
        *reason = std::strerror(ENAMETOOLONG);
        return false;
    }
    // A file replaced keeps its permissions; a new one gets the usual ones.
    mode_t mode = 0666;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;

    int fd = -1;
    {
        const SignalsHeld held;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            *reason = std::strerror(errno);
            return false;
        }
        std::memcpy(g_tempPath, temp.c_str(), temp.size() + 1);
        g_tempInProgress.store(true);
    }
    auto abandon = [&](int error) {
        const SignalsHeld held;
        g_tempInProgress.store(false);
        ::unlink(temp.c_str());
        *reason = error != 0 ? std::strerror(error) : "interrupted";
        return false;
    };
    if (!WriteAll(fd, data, size)) {
        const int error = errno != 0 ? errno : EIO;
        ::close(fd);
        return abandon(error);
    }
    if (existing.st_mode != 0)
        (void)::fchmod(fd, mode);  // best effort: the umask may have narrowed the mode
    if (durable && ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return abandon(error);
    }
    if (::close(fd) != 0)
        return abandon(errno);
    // The stop flag and the rename under one block of signals: an interrupt either comes before
    // and nothing is replaced, or after and the new file is whole.
    const SignalsHeld held;
    const std::atomic<int>* stop = g_stopFlag.load();
    if (stop != nullptr && stop->load() != 0)
        return abandon(0);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(errno);
    g_tempInProgress.store(false);
    return true;
}

void FxStopReplacingWhen(const std::atomic<int>* flag) { g_stopFlag.store(flag); }

void FxRemoveReplacementInProgress()
{
    if (g_tempInProgress.load())
        ::unlink(g_tempPath);
    if (g_otherTempKnown.load())
        ::unlink(g_otherTempPath);  // not there (not begun or renamed already): nothing happens
}

void FxRemoveWithReplacementInProgress(const std::string& path)
{
    std::string target, reason;
    if (path.empty() || !FxReplaceTarget(path, &target, &reason))
        return;
    const std::string temp = FxReplacementTempName(target);
    if (temp.size() >= sizeof(g_otherTempPath))
        return;
    const SignalsHeld held;
    std::memcpy(g_otherTempPath, temp.c_str(), temp.size() + 1);
    g_otherTempKnown.store(true);
}

int FxOpenForReading(const std::string& path, std::string* reason, bool* missing)
{
    if (missing != nullptr)
        *missing = false;
    // Refused before it is opened: opening a named pipe or a device to read acts on it (a writer
    // waiting on the pipe goes on). Opened without waiting all the same, should the name be replaced
    // meanwhile: a named pipe would hold open() until a writer comes.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        *reason = KindOf(named.st_mode);
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missing != nullptr)
            *missing = errno == ENOENT;
        *reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        *reason = known ? KindOf(info.st_mode) : std::strerror(errno);
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* FxOpenFileForReading(const std::string& path, std::string* reason)
{
    const int fd = FxOpenForReading(path, reason);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr && fd >= 0) {
        *reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}
#endif
