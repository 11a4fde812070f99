// A stand-in for the C library's fdatasync, preloaded into a program under test: the flushes of
// the files whose path matches the pattern in KL_FLUSH_FAULT_PATH (fnmatch) fail, the first
// with EIO (a disk that lost the pages), every later one with ENOSPC (a share whose quota is
// said at the flush). Every other flush is the library's own.
#include <dlfcn.h>
#include <fnmatch.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> failedBefore{false};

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

} // namespace

extern "C" int fdatasync(int fd) {
    if (matches(fd)) {
        errno = failedBefore.exchange(true) ? ENOSPC : EIO;
        return -1;
    }
    using Flush = int (*)(int);
    static const auto real = reinterpret_cast<Flush>(::dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}
