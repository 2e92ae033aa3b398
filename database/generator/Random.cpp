/*
 * Draws pseudo-random numbers from one 64-bit state that next() advances, so the order of calls
 * decides each value.
 */
#include "Random.h"

std::uint64_t Random::next()
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Random::below(int n)
{
    // A range of one value takes no draw and leaves the state as it was.
    return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

int Random::between(int low, int high) { return low + below(high - low + 1); }

double Random::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

bool Random::chance(double probability) { return unit() < probability; }
