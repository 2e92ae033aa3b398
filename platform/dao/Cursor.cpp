#include "platform/dao/Cursor.h"

namespace dao {

Cursor::~Cursor() = default;

}  // namespace dao
