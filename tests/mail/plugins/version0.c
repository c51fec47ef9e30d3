/* Test library: "InterfaceVersion" returns 0 (rejected with a warning); Init must never run. */
#include <stdlib.h>

#include "tarnwell_plugin.h"

TW_EXPORT int32_t InterfaceVersion(void) { return 0; }
TW_EXPORT void Init(void) { abort(); }
TW_EXPORT void Protocols(unsigned char* buffer) { buffer[0] = 0; }
