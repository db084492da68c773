#include "platform/Chance.h"

namespace {
quint64 mix(quint64 z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void SystemChance::reseed(qint64 clockMs) {
    state_ = mix(state_ ^ quint64(clockMs));
}

double SystemChance::next() {
    state_ += 0x9E3779B97F4A7C15ull;
    // The top 53 bits as a fraction: uniform in [0, 1).
    return double(mix(state_) >> 11) * 0x1.0p-53;
}
