#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>

#include "platform/io/serial_channel.h"
#include "support/socat_pty_pair.h"

namespace kl::platform::io {
namespace {

// While the port is open it is this program's alone, and it is free again once the holder
// closes it or ends, however it ends: no lock file is left behind to keep it.
TEST(SerialChannel, HoldsThePortAloneUntilItsHolderLetsGoOrEnds) {
    test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    const QString device = pair.secondPath();
    SerialChannel first;
    SerialChannel second;
    QString failure;
    ASSERT_TRUE(first.open(device, failure)) << failure.toStdString();
    EXPECT_FALSE(second.open(device, failure));
    EXPECT_EQ(failure, device + ": in use by another program");
    first.close();
    ASSERT_TRUE(second.open(device, failure)) << failure.toStdString();
    second.close();

    // Another program takes the port the same way and is killed while it holds it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray path = QFile::encodeName(device);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int descriptor = ::open(path.constData(), O_RDWR | O_NOCTTY);
        const bool held = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0;
        if (::write(ready[1], held ? "h" : "-", 1) != 1 || !held)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, 'h');
    EXPECT_FALSE(second.open(device, failure));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(second.open(device, failure)) << failure.toStdString();
}

} // namespace
} // namespace kl::platform::io
