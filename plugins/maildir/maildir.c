/*
 * maildir: a protocol plug-in that offers the protocol "MAILDIR" (no server,
 * no port) and serves a local Maildir folder through the protocol operations,
 * so an account can watch local mail. The account's login names the folder
 * ("~/" is the home folder; empty means ~/Maildir).
 *
 * Connect takes a snapshot of the messages in new/ and cur/, numbered from 1 in
 * the order of their file names (delivery time first). Texts are handed back
 * with CR LF after every line, as a POP3 server would send them. A message's
 * unique id is its file name without the ":2,..." flags. Delete marks a message;
 * Disconnect removes the marked files.
 */
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarnwell_plugin.h"

struct message {
  char* path;     /* full path of the file */
  char* uid;      /* file name without the flags */
  int deleted;
};

static struct {
  int connected;
  struct message* list;
  int count;
  char error[4200];
  int has_error;
  tw_work_fn work;
  void* work_context;
} state;

static void set_error(const char* fmt, const char* arg) {
  snprintf(state.error, sizeof state.error, fmt, arg);
  state.has_error = 1;
}

static void clear_messages(void) {
  for (int i = 0; i < state.count; ++i) {
    free(state.list[i].path);
    free(state.list[i].uid);
  }
  free(state.list);
  state.list = NULL;
  state.count = 0;
}

static int by_uid(const void* a, const void* b) {
  return strcmp(((const struct message*)a)->uid, ((const struct message*)b)->uid);
}

/* Adds the regular files of folder/sub to the list; 0 when the folder cannot be read. */
static int scan(const char* folder, const char* sub) {
  char dir[4096];
  snprintf(dir, sizeof dir, "%s/%s", folder, sub);
  DIR* d = opendir(dir);
  if (!d) return 0;
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    if (e->d_name[0] == '.') continue;
    char path[4096 + 256];
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    struct message* grown = realloc(state.list, sizeof *grown * (size_t)(state.count + 1));
    if (!grown) break;
    state.list = grown;
    struct message* m = &state.list[state.count++];
    m->path = strdup(path);
    m->uid = strdup(e->d_name);
    m->deleted = 0;
    if (m->uid) {
      char* colon = strchr(m->uid, ':');
      if (colon) *colon = '\0';
    }
    if (!m->path || !m->uid) {
      state.count--;
      free(m->path);
      free(m->uid);
    }
  }
  closedir(d);
  return 1;
}

/* The message numbered msg_num (from 1) of the snapshot, or NULL. */
static struct message* message_of(int32_t msg_num) {
  if (!state.connected || msg_num < 1 || msg_num > state.count) return NULL;
  return &state.list[msg_num - 1];
}

/* Reads a message with every line end made CR LF. Lines limits the body to that
 * many lines after the header (-1: all; the header is always whole); header_only
 * stops at the blank line. NULL when the file cannot be read. */
static char* read_message(const struct message* m, int32_t lines, int header_only) {
  FILE* f = fopen(m->path, "rb");
  if (!f) return NULL;
  size_t cap = 4096, len = 0;
  char* out = malloc(cap);
  char* line = NULL;
  size_t line_cap = 0;
  ssize_t n;
  int in_body = 0;
  int32_t body_lines = 0;
  while (out && (n = getline(&line, &line_cap, f)) != -1) {
    size_t l = (size_t)n;
    while (l > 0 && (line[l - 1] == '\n' || line[l - 1] == '\r')) --l;
    if (in_body) {
      if (lines >= 0 && body_lines >= lines) break;
      ++body_lines;
    }
    if (!in_body && l == 0) {
      if (header_only) break;
      in_body = 1;
    }
    if (len + l + 3 > cap) {
      while (len + l + 3 > cap) cap *= 2;
      char* grown = realloc(out, cap);
      if (!grown) {
        free(out);
        out = NULL;
        break;
      }
      out = grown;
    }
    memcpy(out + len, line, l);
    len += l;
    out[len++] = '\r';
    out[len++] = '\n';
    if (state.work) state.work(state.work_context, (int32_t)(len > 0x7fffffff ? 0x7fffffff : len));
  }
  free(line);
  fclose(f);
  if (out) out[len] = '\0';
  return out;
}

TW_EXPORT int32_t InterfaceVersion(void) { return TW_INTERFACE_VERSION; }

TW_EXPORT void PluginName(unsigned char* buffer) {
  static const char name[] = "Local Maildir";
  buffer[0] = (unsigned char)(sizeof name - 1);
  memcpy(buffer + 1, name, sizeof name - 1);
}

TW_EXPORT uint8_t PluginType(void) { return TW_PLUGIN_PROTOCOL; }

TW_EXPORT void FreePChar(char** text) {
  if (!text) return;
  free(*text);
  *text = NULL;
}

TW_EXPORT void Protocols(unsigned char* buffer) {
  static const char list[] = "MAILDIR:-1";
  buffer[0] = (unsigned char)(sizeof list - 1);
  memcpy(buffer + 1, list, sizeof list - 1);
}

TW_EXPORT void Disconnect(void) {
  if (!state.connected) return;
  for (int i = 0; i < state.count; ++i)
    if (state.list[i].deleted) unlink(state.list[i].path);
  clear_messages();
  state.connected = 0;
}

TW_EXPORT void Connect(const char* server, int32_t port, const char* protocol, const char* user_name,
                       const char* password, int32_t timeout_ms) {
  Disconnect();
  state.has_error = 0;
  char folder[4096];
  const char* home = getenv("HOME");
  if (!user_name || !*user_name) {
    snprintf(folder, sizeof folder, "%s/Maildir", home ? home : "");
  } else if (strncmp(user_name, "~/", 2) == 0) {
    snprintf(folder, sizeof folder, "%s/%s", home ? home : "", user_name + 2);
  } else {
    snprintf(folder, sizeof folder, "%s", user_name);
  }
  if (!scan(folder, "cur") || !scan(folder, "new")) {
    clear_messages();
    set_error("Not a Maildir folder: %s", folder);
    return;
  }
  qsort(state.list, (size_t)state.count, sizeof *state.list, by_uid);
  state.connected = 1;
}

TW_EXPORT tw_bool Connected(void) { return state.connected; }

TW_EXPORT int32_t CheckMessages(void) { return state.connected ? state.count : -1; }

TW_EXPORT tw_bool RetrieveHeader(int32_t msg_num, char** text) {
  struct message* m = message_of(msg_num);
  if (!m) return 0;
  *text = read_message(m, 0, 1);
  return *text != NULL;
}

TW_EXPORT tw_bool RetrieveRaw(int32_t msg_num, char** text) {
  struct message* m = message_of(msg_num);
  if (!m) return 0;
  *text = read_message(m, -1, 0);
  return *text != NULL;
}

TW_EXPORT tw_bool RetrieveTop(int32_t msg_num, int32_t lines, char** text) {
  struct message* m = message_of(msg_num);
  if (!m) return 0;
  *text = read_message(m, lines < 0 ? 0 : lines, 0);
  return *text != NULL;
}

TW_EXPORT int32_t RetrieveMsgSize(int32_t msg_num) {
  struct message* m = message_of(msg_num);
  if (!m) return -1;
  char* text = read_message(m, -1, 0);
  if (!text) return -1;
  size_t size = strlen(text);
  free(text);
  return size > 0x7fffffff ? -1 : (int32_t)size;
}

TW_EXPORT tw_bool UIDL(char** text, int32_t msg_num) {
  if (!state.connected) return 0;
  int first = 1, last = state.count;
  if (msg_num != -1) {
    if (!message_of(msg_num)) return 0;
    first = last = msg_num;
  }
  size_t cap = 1;
  for (int i = first; i <= last; ++i) cap += strlen(state.list[i - 1].uid) + 16;
  char* out = malloc(cap);
  if (!out) return 0;
  size_t len = 0;
  out[0] = '\0';
  for (int i = first; i <= last; ++i) len += (size_t)snprintf(out + len, cap - len, "%d %s\r\n", i, state.list[i - 1].uid);
  *text = out;
  return 1;
}

TW_EXPORT tw_bool Delete(int32_t msg_num) {
  struct message* m = message_of(msg_num);
  if (!m) return 0;
  m->deleted = 1;
  return 1;
}

TW_EXPORT void SetOnWork(tw_work_fn code, void* context) {
  state.work = code;
  state.work_context = code ? context : NULL;
}

TW_EXPORT const char* LastErrorMsg(void) { return state.has_error ? state.error : NULL; }

TW_EXPORT void Unload(void) { Disconnect(); }
