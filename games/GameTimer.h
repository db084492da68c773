#pragma once

#include <functional>
#include <memory>

class QObject;

// A timer of a game. Once started it ticks every interval until it is stopped; starting a
// running timer leaves it running as it was. The first tick comes one interval after the start.
class GameTimer {
public:
    virtual ~GameTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes the timers of a game: real ones for the windows, virtual ones in tests.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<GameTimer> make(int intervalMs, std::function<void()> tick) = 0;
};

// QTimers, owned by a window: they stop when it goes.
class QtTimerSource final : public TimerSource {
public:
    explicit QtTimerSource(QObject* owner) : owner_(owner) {}
    std::unique_ptr<GameTimer> make(int intervalMs, std::function<void()> tick) override;

private:
    QObject* owner_;
};
