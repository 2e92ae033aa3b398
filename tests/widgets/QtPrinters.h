// Lets GoogleTest print Qt texts in failure messages.
#pragma once

#include "support/QStringPrinter.h"
#include <QString>
#include <ostream>

