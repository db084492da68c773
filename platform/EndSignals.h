#pragma once

#include <functional>

// Runs the function on the event loop, outside the signal handler, when the process is asked to
// end by SIGTERM, SIGHUP, SIGINT or SIGQUIT (a logout, a closed terminal, a system shutdown,
// Ctrl+C or Ctrl+\ in the terminal that started it). Once per process.
void onEndSignals(std::function<void(int signal)> handler);

// True from the moment such a signal arrived: what waits (a fetch) stops waiting, and no box
// asks anything any more.
bool endRequested();
