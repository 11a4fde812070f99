#pragma once

#include <csignal>
#include <optional>
#include <vector>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kl::test {

// The ids a sleeper runs with: its real and effective user and group (as a setuid or setgid
// program run by the user has them) and its supplementary groups.
struct SleeperIds {
    uid_t user;
    uid_t effectiveUser;
    gid_t group;
    gid_t effectiveGroup;
    std::vector<gid_t> groups{};
};

// A child process that sleeps until it is killed, named `name` as /proc/<pid>/comm shows it (a
// name its owner chooses, control characters and all) and run as `user` (in the user's group, with
// no other) or with `ids`; killed and reaped when the object goes.
class NamedSleeper {
public:
    explicit NamedSleeper(const char* name, uid_t user = ::getuid())
        : NamedSleeper(name, user == ::getuid()
                                 ? std::nullopt
                                 : std::optional(SleeperIds{user, user, user, user})) {}
    NamedSleeper(const char* name, const std::optional<SleeperIds>& ids) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const bool becameUser = !ids || becomes(*ids);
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
    static bool becomes(const SleeperIds& ids) {
        return ::setgroups(ids.groups.size(), ids.groups.data()) == 0 &&
               ::setresgid(ids.group, ids.effectiveGroup, ids.effectiveGroup) == 0 &&
               ::setresuid(ids.user, ids.effectiveUser, ids.effectiveUser) == 0;
    }

    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace kl::test
