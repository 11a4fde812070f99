#pragma once

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QString>

namespace kl::test {

// The exit code of a child that could not get a mount namespace of its own.
constexpr int NoMountNamespace = 77;

// Runs `body` in a child process with a mount namespace of its own, where a tmpfs of `size`
// (a mount option such as "32k") is mounted on `mountPoint`; the mount ends with the child,
// whatever happens. The child's failed expectations fail the test through its exit code.
// Skips the test where no tmpfs can be mounted (not root, no namespace).
template <typename Body> void inOwnTmpfs(const QString& mountPoint, const char* size, Body body) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    QDir().mkpath(mountPoint);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        const QByteArray options = QByteArray("size=") + size;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::fprintf(stderr, "no mount namespace: %s\n", std::strerror(errno));
            ::_exit(NoMountNamespace);
        }
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            std::fprintf(stderr, "cannot mount a tmpfs: %s\n", std::strerror(errno));
            ::_exit(1);
        }
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == NoMountNamespace)
        GTEST_SKIP() << "no mount namespace could be made";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
}

} // namespace kl::test
