#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/generous_wait.h"

namespace kl::test {

// A command-line start of the installed program, as cron makes it: no display, the umask
// `umask`, the program folder under `dataHome` (XDG_DATA_HOME) or at `home` (KESTRELINK_HOME).
struct Start {
    int exitCode = -1;
    QString standardError;
};

inline Start startProgram(const QString& umask, const QProcessEnvironment& env) {
    QProcess program;
    program.setProcessEnvironment(env);
    // A keyword the program does not know: the start sets up the program folder and the
    // settings, then ends without contacting any clock.
    program.start("/bin/sh", {"-c", "umask " + umask + " && exec \"$0\" NOSUCHKEYWORD",
                              KESTRELINK_EXECUTABLE});
    EXPECT_TRUE(program.waitForFinished(kl::test::GenerousWaitMs));
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardError())};
}

inline QProcessEnvironment environmentWith(const char* name, const QString& value) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* unset :
         {"KESTRELINK_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(unset);
    env.insert(name, value);
    return env;
}

inline mode_t modeOf(const QString& path) {
    struct stat state {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &state), 0) << path.toStdString();
    return state.st_mode & 07777;
}

// A folder at `path` with `owner`, `group` and `mode`.
inline void makeFolder(const QString& path, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    const QByteArray encoded = QFile::encodeName(path);
    ASSERT_EQ(::chown(encoded.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(encoded.constData(), mode), 0);
}

} // namespace kl::test
