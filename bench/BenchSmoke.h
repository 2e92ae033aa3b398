// The smoke run of a benchmark: with CB_BENCH_SMOKE set in the environment every benchmark runs one
// iteration on small data, so that the test suite proves that it still builds, sets up and agrees with
// its baseline. The figures of a smoke run mean nothing; the real runs leave the variable unset.
#pragma once

#include <cstdlib>

namespace benchsmoke {

inline bool on()
{
    static const bool smoke = [] {
        const char* v = std::getenv("CB_BENCH_SMOKE");
        return v && *v && *v != '0';
    }();
    return smoke;
}

// A size of the real run, or the small one of the smoke run.
template <class T>
T size(T real, T small)
{
    return on() ? small : real;
}

// A number of rows: a thousandth of it (at least 10) in the smoke run.
template <class T>
T rows(T real)
{
    return on() ? (real / 1000 > 10 ? real / 1000 : T(10)) : real;
}

// The iterations of a benchmark that fixes them: one in the smoke run.
inline int iterations(int real) { return on() ? 1 : real; }

}  // namespace benchsmoke
