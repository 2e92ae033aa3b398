/*
 * Drains the rows a cursor has not yet read into its sink.
 */
#include "platform/dao/Cursor.h"

namespace dao {

Cursor::~Cursor() = default;

void Cursor::readRest()
{
    if (!sink_)
        return;
    while (!atEnd() && fetch(*sink_)) {
    }
}

}  // namespace dao
