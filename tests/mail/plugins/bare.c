/* Test library: a valid plug-in that exports nothing but "InterfaceVersion". */
#include "tarnwell_plugin.h"

TW_EXPORT int32_t InterfaceVersion(void) { return 1; }
