/*
 * Reports one settable moment, so time moves only when a test assigns it.
 */
#pragma once

#include "platform/Clock.h"

class FixedClock final : public Clock {
public:
    QDateTime time = QDateTime(QDate(2026, 5, 20), QTime(9, 5, 7));
    QDateTime now() const override { return time; }
};
