/* Test library: a plug-in without "InterfaceVersion" (rejected with a warning). */
#include "tarnwell_plugin.h"

static int inits;
TW_EXPORT void Init(void) { ++inits; }
TW_EXPORT void PluginName(unsigned char* buffer) { buffer[0] = 0; }
