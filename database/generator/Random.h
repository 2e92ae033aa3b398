// A small deterministic pseudo-random source (SplitMix64): the same seed gives the same numbers on every
// platform and compiler, which the standard library's distributions do not promise.
#pragma once

#include <cstdint>
#include <vector>

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next();
    // A whole number from 0 to n - 1 (n > 0).
    int below(int n);
    // A whole number from low to high, both included.
    int between(int low, int high);
    // True with the given probability (0 to 1).
    bool chance(double probability);
    // A number in [0, 1).
    double unit();

    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

private:
    std::uint64_t state_;
};
