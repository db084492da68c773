/*
 * Turns termination signals into ordinary calls on the event loop: the signal handler sets a flag
 * and writes one byte to a socket pair, and a notifier on the other end reads that byte and passes
 * it to the registered function.
 */
#include "platform/EndSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {
// The handler only notes the request and writes the signal's number to a socket; the event loop
// reads it.
int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t requested = 0;

void forward(int signal) {
    requested = 1;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[0], &byte, 1);
}
}  // namespace

void onEndSignals(std::function<void(int signal)> handler) {
    // A descriptor that is already open marks an earlier registration, so a second call leaves the
    // first function in place.
    if (pipeEnds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler] {
        char byte = 0;
        if (::read(pipeEnds[1], &byte, 1) == 1) {
            handler(byte);
        }
    });
    // Installed last, so forward() never runs before the socket pair and its reader exist.
    struct sigaction action {};
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        ::sigaction(signal, &action, nullptr);
    }
}

bool endRequested() {
    return requested != 0;
}
