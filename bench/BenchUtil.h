/*
 * Times calls in milliseconds and sorts the collected figures in place to pick one by rank, or 0
 * from none.
 */
#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

struct Figures {
    std::vector<double> ms;
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double percentile(double p) {
        std::sort(ms.begin(), ms.end());
        /* With 100 figures, p = 1.0 gives index 100, clamped to 99. */
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * ms.size()))];
    }
};

template <typename F>
double timeMs(F f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}
