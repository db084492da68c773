#pragma once

#include <QQueue>
#include <algorithm>
#include <vector>

#include "games/GameTimer.h"
#include "platform/Chance.h"

// Timers on a virtual clock: advance() fires every tick that falls due, in order of time (and of
// starting, for ties), as real timers would.
class VirtualTimers final : public TimerSource {
public:
    std::unique_ptr<GameTimer> make(int intervalMs, std::function<void()> tick) override {
        return std::make_unique<Timer>(*this, intervalMs, std::move(tick));
    }

    void advance(qint64 ms) {
        const qint64 until = now + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : timers_) {
                if (t->active && t->due <= until &&
                    (!next || t->due < next->due ||
                     (t->due == next->due && t->order < next->order))) {
                    next = t;
                }
            }
            if (!next) {
                break;
            }
            now = next->due;
            next->due += next->interval;
            next->order = sequence_++;
            next->tick();  // may stop, start or destroy timers
        }
        now = until;
    }

    bool anyActive() const {
        return std::any_of(timers_.begin(), timers_.end(), [](Timer* t) { return t->active; });
    }

    qint64 now = 0;

private:
    struct Timer final : GameTimer {
        Timer(VirtualTimers& owner, int interval, std::function<void()> tick)
            : owner(owner), interval(interval), tick(std::move(tick)) {
            owner.timers_.push_back(this);
        }
        ~Timer() override { std::erase(owner.timers_, this); }
        void start() override {
            if (!active) {
                active = true;
                due = owner.now + interval;
                order = owner.sequence_++;
            }
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        VirtualTimers& owner;
        int interval;
        std::function<void()> tick;
        bool active = false;
        qint64 due = 0;
        quint64 order = 0;
    };

    std::vector<Timer*> timers_;
    quint64 sequence_ = 0;
};

// Chance from a script: the values given, in order, then 0.
class ScriptedChance final : public Chance {
public:
    void reseed(qint64) override { ++reseeds; }
    double next() override { return values.isEmpty() ? 0.0 : values.dequeue(); }

    // The value that draws n of kinds.
    static double drawing(int n, int kinds) { return (n - 1 + 0.5) / kinds; }

    QQueue<double> values;
    int reseeds = 0;
};
