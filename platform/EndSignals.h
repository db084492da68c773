#pragma once

#include <functional>

// Runs the function on the event loop, outside the signal handler, when the process is asked to
// end by SIGTERM or SIGHUP (a logout, a closed terminal, a system shutdown). Once per process.
void onEndSignals(std::function<void(int signal)> handler);
