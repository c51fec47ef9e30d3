/* Test library: a protocol plug-in with an awkward protocol list, no FreePChar
 * (its texts come from malloc), a Connect that leaves an empty error text, and
 * Boolean results with garbage in their upper bytes. */
#include <stdlib.h>
#include <string.h>

#include "tarnwell_plugin.h"

static int connected;

TW_EXPORT int32_t InterfaceVersion(void) { return 2; }

TW_EXPORT void Protocols(unsigned char* buffer) {
  static const char list[] = " \"A,B\":143, IMAP:993 ,, X,Y:abc,IMAPS:993x";
  buffer[0] = (unsigned char)(sizeof list - 1);
  memcpy(buffer + 1, list, sizeof list - 1);
}

TW_EXPORT void Connect(const char* server, int32_t port, const char* protocol, const char* user, const char* pass,
                       int32_t timeout) {
  connected = 1;
}

TW_EXPORT const char* LastErrorMsg(void) { return ""; }

/* 0x100: the low byte is 0, so this is false. */
TW_EXPORT tw_bool Connected(void) { return connected ? 0x101 : 0x100; }

TW_EXPORT tw_bool RetrieveRaw(int32_t msg_num, char** text) {
  *text = malloc(16);
  strcpy(*text, "line\r\n");
  return 0x7701;
}
