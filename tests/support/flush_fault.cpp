// A stand-in for the C library's fdatasync and write, preloaded into a program under test: the
// calls on the files whose path matches the pattern in KL_FLUSH_FAULT_PATH (fnmatch) fail, the
// first with EIO (a disk that lost the pages), every later one with ENOSPC (a share whose quota
// is said at the flush). KL_FLUSH_FAULT_CALL says which calls fail: "flush" (the default),
// "write", which then writes nothing, or "open", the open of a file by a path that matches (a
// file the disk will not give), which then opens nothing, or several of them joined by ','. With
// KL_FLUSH_FAULT_SKIP=<n> the first n such calls go through and the faults begin at the next; with
// KL_FLUSH_FAULT_ONCE set, only one call fails. KL_FLUSH_FAULT_CALLS names a file that gets the
// path of every such call, failed or not, a line each, so that a test can count a clean run's calls
// and fail one of them in the next. With KL_FLUSH_FAULT_PARTIAL set, a write that fails first
// writes the front half of its bytes and says so, and the error comes at the next write of the file
// (a disk that fills part-way).
//
// KL_FLUSH_FAULT_KILL_AT=<n> kills the process (SIGKILL, as a power cut or kill -9 stops it)
// at the write or flush numbered n (from 0) of the files matching one of the patterns in
// KL_FLUSH_FAULT_KILL_PATH (separated by ':'; KL_FLUSH_FAULT_PATH when it is not set), before
// the call reaches the file: with the variables above, one call fails and the process dies at
// a later one. A run that makes fewer calls than n ends as it would.
//
// KL_FLUSH_FAULT_ALSO=<call>:<pattern> fails, beside the fault above, the first call of <call>
// ("write" or "flush") on a file whose path matches <pattern>, once, with EIO: a second file's
// passing fault.
//
// It also plays what Linux does after a failed flush: the pages it could not write are taken
// as clean, so a later flush succeeds without them unless they were written again. Such a
// flush appends the file's path to the file KL_FLUSH_FAULT_LOST names: bytes a power cut would
// lose while the program took them for safe. Every other call is the library's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<off_t, off_t>;

struct Pages {
    // The file's size at its last flush that reached the disk (or when first met).
    off_t flushed = 0;
    // What a failed flush left off the disk, and no write has put back since.
    std::vector<Range> lost;
};

std::atomic<bool> failedBefore{false};
std::atomic<long> callsMet{0};
std::atomic<long> killCallsMet{0};
// The error of a partial write, which the next write of a matching file fails with (0: none).
std::atomic<int> errorOwed{0};
std::mutex filesLock;
std::map<ino_t, Pages> files;

template <typename Call> Call real(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// The path `fd` is open on, in `path`; false when it has none.
bool pathOf(int fd, char (&path)[PATH_MAX]) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return true;
}

bool matches(int fd) {
    const char* pattern = std::getenv("KL_FLUSH_FAULT_PATH");
    char path[PATH_MAX];
    return pattern != nullptr && pathOf(fd, path) && ::fnmatch(pattern, path, 0) == 0;
}

// Kills the process when this write or flush on `fd` is the one KL_FLUSH_FAULT_KILL_AT names.
void killWhenDue(int fd) {
    const char* killAt = std::getenv("KL_FLUSH_FAULT_KILL_AT");
    const char* patterns = std::getenv("KL_FLUSH_FAULT_KILL_PATH");
    if (patterns == nullptr)
        patterns = std::getenv("KL_FLUSH_FAULT_PATH");
    char path[PATH_MAX];
    if (killAt == nullptr || patterns == nullptr || !pathOf(fd, path))
        return;
    char pattern[PATH_MAX];
    for (const char* from = patterns; *from != '\0';) {
        const char* end = std::strchr(from, ':');
        const size_t length = end != nullptr ? size_t(end - from) : std::strlen(from);
        std::snprintf(pattern, sizeof pattern, "%.*s", int(length), from);
        if (::fnmatch(pattern, path, 0) == 0) {
            if (killCallsMet.fetch_add(1) == std::atol(killAt))
                ::kill(::getpid(), SIGKILL);
            return;
        }
        from += length + (end != nullptr ? 1 : 0);
    }
}

// Appends the path of `fd` to the file the variable `logVariable` names, when it names one. The
// log is written with the library's own write, never through the stand-in.
void logPath(int fd, const char* logVariable) {
    static const auto library = real<ssize_t (*)(int, const void*, size_t)>("write");
    const char* log = std::getenv(logVariable);
    char path[PATH_MAX];
    if (log == nullptr || !pathOf(fd, path))
        return;
    const int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    std::strcat(path, "\n");
    library(out, path, std::strlen(path));
    ::close(out);
}

// Whether this call of `kind` on `fd` is the one KL_FLUSH_FAULT_ALSO fails; sets errno when it is.
bool failsAlso(int fd, const char* kind) {
    static std::atomic<bool> failed{false};
    const char* also = std::getenv("KL_FLUSH_FAULT_ALSO");
    const char* pattern = also != nullptr ? std::strchr(also, ':') : nullptr;
    char path[PATH_MAX];
    if (pattern == nullptr || failed.load() ||
        std::strncmp(also, kind, size_t(pattern - also)) != 0 ||
        std::strlen(kind) != size_t(pattern - also) || !pathOf(fd, path) ||
        ::fnmatch(pattern + 1, path, 0) != 0 || failed.exchange(true))
        return false;
    errno = EIO;
    return true;
}

// Whether KL_FLUSH_FAULT_CALL names calls of `kind` ("flush", "write" or "open"); it may name
// several, joined by ',' ("write,flush": a disk that refuses whatever is asked of it).
bool namesCall(const char* kind) {
    const char* call = std::getenv("KL_FLUSH_FAULT_CALL");
    if (call == nullptr)
        return std::strcmp(kind, "flush") == 0;
    const size_t length = std::strlen(kind);
    for (const char* at = std::strstr(call, kind); at != nullptr; at = std::strstr(at + 1, kind)) {
        if ((at == call || at[-1] == ',') && (at[length] == '\0' || at[length] == ','))
            return true;
    }
    return false;
}

// Whether this call on a matching file, of the kind KL_FLUSH_FAULT_CALL names, fails (counted
// and, with ONCE, failed once); sets errno when it does.
bool failsNow() {
    const char* skip = std::getenv("KL_FLUSH_FAULT_SKIP");
    if (callsMet.fetch_add(1) < (skip != nullptr ? std::atol(skip) : 0))
        return false;
    const bool once = std::getenv("KL_FLUSH_FAULT_ONCE") != nullptr;
    if (once && failedBefore.load())
        return false;
    errno = failedBefore.exchange(true) ? ENOSPC : EIO;
    return true;
}

// Whether this call on a matching file, one of the calls KL_FLUSH_FAULT_CALL names when
// `isWrite` says it is one, fails; sets errno when it does.
bool fails(int fd, bool isWrite) {
    if (!namesCall(isWrite ? "write" : "flush"))
        return false;
    logPath(fd, "KL_FLUSH_FAULT_CALLS");
    return failsNow();
}

// Whether this open of `path`, when KL_FLUSH_FAULT_CALL is "open" and the path matches, fails;
// sets errno when it does.
bool openFails(const char* path) {
    const char* pattern = std::getenv("KL_FLUSH_FAULT_PATH");
    return path != nullptr && pattern != nullptr && namesCall("open") &&
           ::fnmatch(pattern, path, 0) == 0 && failsNow();
}

// The mode argument of an open, there only when the flags create a file.
mode_t modeOf(int flags, va_list& arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? mode_t(va_arg(arguments, int))
               : 0;
}

Pages& pagesOf(const struct stat& state, off_t sizeBefore) {
    const auto [at, added] = files.try_emplace(state.st_ino);
    if (added)
        at->second.flushed = sizeBefore;
    return at->second;
}

// Takes [from, to) out of the lost ranges.
void rewritten(Pages& pages, off_t from, off_t to) {
    std::vector<Range> left;
    for (const Range& range : pages.lost) {
        if (range.first < from)
            left.push_back({range.first, std::min(range.second, from)});
        if (range.second > to)
            left.push_back({std::max(range.first, to), range.second});
    }
    pages.lost = left;
}

} // namespace

// Every name the C library gives its opens by path.
#define KL_OPEN_STAND_IN(name)                                                                     \
    extern "C" int name(const char* path, int flags, ...) {                                        \
        static const auto library = real<int (*)(const char*, int, ...)>(#name);                   \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        if (openFails(path))                                                                       \
            return -1;                                                                             \
        return library(path, flags, mode);                                                         \
    }
KL_OPEN_STAND_IN(open)
KL_OPEN_STAND_IN(open64)
#undef KL_OPEN_STAND_IN

#define KL_OPENAT_STAND_IN(name)                                                                   \
    extern "C" int name(int folder, const char* path, int flags, ...) {                            \
        static const auto library = real<int (*)(int, const char*, int, ...)>(#name);              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        if (openFails(path))                                                                       \
            return -1;                                                                             \
        return library(folder, path, flags, mode);                                                 \
    }
KL_OPENAT_STAND_IN(openat)
KL_OPENAT_STAND_IN(openat64)
#undef KL_OPENAT_STAND_IN

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static const auto library = real<ssize_t (*)(int, const void*, size_t)>("write");
    killWhenDue(fd);
    if (failsAlso(fd, "write"))
        return -1;
    struct stat state {};
    if (!matches(fd) || ::fstat(fd, &state) != 0)
        return library(fd, bytes, count);
    if (const int owed = errorOwed.exchange(0); owed != 0) {
        errno = owed;
        return -1;
    }
    size_t toWrite = count;
    if (fails(fd, true)) {
        if (std::getenv("KL_FLUSH_FAULT_PARTIAL") == nullptr || count < 2)
            return -1;
        toWrite = count / 2;
        errorOwed = errno;
    }
    const off_t at =
        (::fcntl(fd, F_GETFL) & O_APPEND) != 0 ? state.st_size : ::lseek(fd, 0, SEEK_CUR);
    const ssize_t written = library(fd, bytes, toWrite);
    if (written > 0) {
        const std::lock_guard<std::mutex> locked(filesLock);
        rewritten(pagesOf(state, std::min(at, state.st_size)), at, at + written);
    }
    return written;
}

extern "C" int fdatasync(int fd) {
    static const auto library = real<int (*)(int)>("fdatasync");
    killWhenDue(fd);
    const bool failsOnce = failsAlso(fd, "flush");
    struct stat state {};
    if ((!failsOnce && !matches(fd)) || ::fstat(fd, &state) != 0)
        return library(fd);
    const std::lock_guard<std::mutex> locked(filesLock);
    Pages& pages = pagesOf(state, state.st_size);
    if (failsOnce || fails(fd, false)) {
        errno = failsOnce ? EIO : errno;
        if (state.st_size > pages.flushed)
            pages.lost.push_back({pages.flushed, state.st_size});
        pages.flushed = state.st_size;
        return -1;
    }
    if (!pages.lost.empty())
        logPath(fd, "KL_FLUSH_FAULT_LOST");
    pages.lost.clear();
    pages.flushed = state.st_size;
    return library(fd);
}
