// A stand-in for the C library's fdatasync, preloaded into a program under test: the flushes of
// the files whose path matches the pattern in KL_FLUSH_FAULT_PATH (fnmatch) fail, the first
// with EIO (a disk that lost the pages), every later one with ENOSPC (a share whose quota is
// said at the flush); with KL_FLUSH_FAULT_ONCE set, only the first fails.
//
// It also plays what Linux does after a failed flush: the pages it could not write are taken
// as clean, so a later flush succeeds without them unless they were written again. Such a
// flush appends the file's path to the file KL_FLUSH_FAULT_LOST names: bytes a power cut would
// lose while the program took them for safe. Every other call is the library's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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
std::mutex filesLock;
std::map<ino_t, Pages> files;

template <typename Call> Call real(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

bool matches(int fd) {
    const char* pattern = std::getenv("KL_FLUSH_FAULT_PATH");
    if (pattern == nullptr)
        return false;
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return ::fnmatch(pattern, path, 0) == 0;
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

void noteLost(int fd) {
    const char* log = std::getenv("KL_FLUSH_FAULT_LOST");
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (log == nullptr || length <= 0)
        return;
    path[length] = '\0';
    if (std::FILE* out = std::fopen(log, "a")) {
        std::fprintf(out, "%s\n", path);
        std::fclose(out);
    }
}

} // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static const auto library = real<ssize_t (*)(int, const void*, size_t)>("write");
    struct stat state {};
    if (!matches(fd) || ::fstat(fd, &state) != 0)
        return library(fd, bytes, count);
    const off_t at =
        (::fcntl(fd, F_GETFL) & O_APPEND) != 0 ? state.st_size : ::lseek(fd, 0, SEEK_CUR);
    const ssize_t written = library(fd, bytes, count);
    if (written > 0) {
        const std::lock_guard<std::mutex> locked(filesLock);
        rewritten(pagesOf(state, std::min(at, state.st_size)), at, at + written);
    }
    return written;
}

extern "C" int fdatasync(int fd) {
    static const auto library = real<int (*)(int)>("fdatasync");
    struct stat state {};
    if (!matches(fd) || ::fstat(fd, &state) != 0)
        return library(fd);
    const std::lock_guard<std::mutex> locked(filesLock);
    Pages& pages = pagesOf(state, state.st_size);
    const bool once = std::getenv("KL_FLUSH_FAULT_ONCE") != nullptr;
    if (!once || !failedBefore.load()) {
        const bool before = failedBefore.exchange(true);
        if (state.st_size > pages.flushed)
            pages.lost.push_back({pages.flushed, state.st_size});
        pages.flushed = state.st_size;
        errno = before ? ENOSPC : EIO;
        return -1;
    }
    if (!pages.lost.empty())
        noteLost(fd);
    pages.lost.clear();
    pages.flushed = state.st_size;
    return library(fd);
}
