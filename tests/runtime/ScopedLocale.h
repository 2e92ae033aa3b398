// Sets the process locale for one test and restores the previous one afterwards.
#pragma once

#include "platform/runtime/Locale.h"

class ScopedLocale {
public:
    explicit ScopedLocale(const rt::Locale& locale) : saved_(rt::Locale::current()) { rt::Locale::setCurrent(locale); }
    ~ScopedLocale() { rt::Locale::setCurrent(saved_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    rt::Locale saved_;
};
