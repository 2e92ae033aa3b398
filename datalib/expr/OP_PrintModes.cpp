/*
 * Keeps two process-wide flags that scope objects raise when built and set back to the saved value
 * when destroyed, so nested scopes of one mode must end in reverse order.
 */
#include "datalib/expr/OP_PrintModes.h"

namespace {
bool g_caption = false;
bool g_fullDetails = false;
}  // namespace

bool OP_PrintModes::captionMode() { return g_caption; }
bool OP_PrintModes::fullDetailsMode() { return g_fullDetails; }

OP_PrintModes::CaptionScope::CaptionScope() : previous_(g_caption) { g_caption = true; }
OP_PrintModes::CaptionScope::~CaptionScope() { g_caption = previous_; }
OP_PrintModes::FullDetailsScope::FullDetailsScope() : previous_(g_fullDetails) { g_fullDetails = true; }
OP_PrintModes::FullDetailsScope::~FullDetailsScope() { g_fullDetails = previous_; }
