/*
 * Reads the system's date and time, in local time, at each call.
 */
#include "platform/Clock.h"

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}
