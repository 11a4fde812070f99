// Preloaded into a program under test, holds the program in its exit: after its main function
// returned and its objects ended, before the process is gone. With KL_EXIT_HOLD naming a FIFO,
// the exit opens it for reading, which a test that opens it for writing without waiting learns
// (the open succeeds only then), and reads it to its end, which comes when the test closes it.
// The program's own children are not held: the variables are taken out of its environment.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A plain pointer: an object with a destructor of its own could be gone before the hold.
char* holdFifo = nullptr;

__attribute__((constructor)) void takeTheHold() {
    if (const char* fifo = std::getenv("KL_EXIT_HOLD"))
        holdFifo = ::strdup(fifo);
    ::unsetenv("KL_EXIT_HOLD");
    ::unsetenv("LD_PRELOAD");
}

__attribute__((destructor)) void holdTheExit() {
    if (holdFifo == nullptr)
        return;
    int fifo = -1;
    do {
        fifo = ::open(holdFifo, O_RDONLY | O_CLOEXEC);
    } while (fifo < 0 && errno == EINTR);
    if (fifo < 0)
        return;
    char drained[16];
    for (ssize_t taken = 1; taken != 0;) {
        taken = ::read(fifo, drained, sizeof drained);
        if (taken < 0 && errno != EINTR)
            break;
    }
    ::close(fifo);
}

} // namespace
