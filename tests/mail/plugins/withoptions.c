/* Test library: a notification plug-in with its own options dialog; "ShowOptions"
 * writes the owner it was given to the file named by $TARNWELL_SHOWOPTIONS. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tarnwell_plugin.h"

TW_EXPORT int32_t InterfaceVersion(void) { return 1; }

TW_EXPORT void PluginName(unsigned char* buffer) {
  static const char name[] = "Options Test";
  buffer[0] = (unsigned char)(sizeof name - 1);
  memcpy(buffer + 1, name, sizeof name - 1);
}

TW_EXPORT uint8_t PluginType(void) { return TW_PLUGIN_NOTIFY; }

TW_EXPORT void ShowOptions(void* owner) {
  const char* path = getenv("TARNWELL_SHOWOPTIONS");
  FILE* f = path ? fopen(path, "w") : NULL;
  if (!f) return;
  fprintf(f, "%s", owner ? "owner" : "none");
  fclose(f);
}
