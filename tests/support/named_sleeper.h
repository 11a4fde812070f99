#pragma once

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kl::test {

// A child process that sleeps until it is killed, named `name` as /proc/<pid>/comm shows it (a
// name its owner chooses, control characters and all) and run as `user`; killed and reaped when
// the object goes.
class NamedSleeper {
public:
    explicit NamedSleeper(const char* name, uid_t user = ::getuid()) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const bool becameUser =
                user == ::getuid() || (::setgid(gid_t(user)) == 0 && ::setuid(user) == 0);
            ::prctl(PR_SET_NAME, name);
            if (::write(ready[1], becameUser ? "r" : "-", 1) != 1 || !becameUser)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char said = 0;
        m_ready = m_pid > 0 && ::read(ready[0], &said, 1) == 1 && said == 'r';
        ::close(ready[0]);
    }
    ~NamedSleeper() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    NamedSleeper(const NamedSleeper&) = delete;
    NamedSleeper& operator=(const NamedSleeper&) = delete;

    // It runs as asked, under its name.
    bool ready() const { return m_ready; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace kl::test
