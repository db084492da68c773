#pragma once

#include <QtGlobal>

// A source of chance for the games: re-seeded from the clock before every draw, as the games'
// rules say, then drawn once.
class Chance {
public:
    virtual ~Chance() = default;
    // Mixes the clock reading into the running state: two draws within one reading still differ.
    virtual void reseed(qint64 clockMs) = 0;
    // A value in [0, 1).
    virtual double next() = 0;
};

// A small generator (SplitMix64) whose state the clock is mixed into, never replaced by.
class SystemChance final : public Chance {
public:
    void reseed(qint64 clockMs) override;
    double next() override;

private:
    quint64 state_ = 0x853C49E6748FEA9Bull;
};
