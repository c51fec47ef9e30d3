/*
 * notifylog: a notification plug-in that appends every notification Tarnwell
 * gives it to a log file, one line each. The file is $TARNWELL_NOTIFYLOG when
 * that is set, else $XDG_STATE_HOME/tarnwell/notifylog.log (XDG_STATE_HOME
 * defaulting to ~/.local/state).
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "tarnwell_plugin.h"

static void make_parent(const char* path) {
  char buf[4096];
  if (snprintf(buf, sizeof buf, "%s", path) >= (int)sizeof buf) return;
  for (char* p = buf + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    mkdir(buf, 0700); /* existing folders are fine */
    *p = '/';
  }
}

static const char* log_path(void) {
  static char path[4096];
  const char* env = getenv("TARNWELL_NOTIFYLOG");
  if (env && *env) return env;
  const char* state = getenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  if (state && *state)
    snprintf(path, sizeof path, "%s/tarnwell/notifylog.log", state);
  else if (home && *home)
    snprintf(path, sizeof path, "%s/.local/state/tarnwell/notifylog.log", home);
  else
    return NULL;
  make_parent(path);
  return path;
}

/* Appends one line: the time, then the formatted text. */
static void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void log_line(const char* fmt, ...) {
  const char* path = log_path();
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  time_t now = time(NULL);
  struct tm tm;
  char stamp[32];
  localtime_r(&now, &tm);
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  fprintf(f, "%s ", stamp);
  va_list args;
  va_start(args, fmt);
  vfprintf(f, fmt, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

/* A text made safe for one log line: control characters become blanks. The
 * result lives in buf (cut to its size). */
static const char* one_line(const char* text, char* buf, size_t size) {
  size_t i = 0;
  if (!text) text = "";
  for (; text[i] && i + 1 < size; ++i) buf[i] = ((unsigned char)text[i] < 0x20) ? ' ' : text[i];
  buf[i] = '\0';
  return buf;
}

TW_EXPORT int32_t InterfaceVersion(void) { return TW_INTERFACE_VERSION; }

TW_EXPORT void PluginName(unsigned char* buffer) {
  static const char name[] = "Notification Log";
  buffer[0] = (unsigned char)(sizeof name - 1);
  memcpy(buffer + 1, name, sizeof name - 1);
}

TW_EXPORT uint8_t PluginType(void) { return TW_PLUGIN_NOTIFY; }

TW_EXPORT void Init(void) { log_line("Init"); }

TW_EXPORT void Unload(void) { log_line("Unload"); }

TW_EXPORT void Notify(int32_t total, int32_t unviewed, int32_t new_count, tw_bool reset_tray) {
  log_line("Notify total=%d unviewed=%d new=%d reset_tray=%d", total, unviewed, new_count, (reset_tray & 0xFF) != 0);
}

TW_EXPORT void MessageCheck(const char* from, const char* to, const char* subject, double date, tw_bool viewed,
                            tw_bool is_new, tw_bool important, tw_bool spam) {
  char f[512], t[512], s[512];
  log_line("MessageCheck from=\"%s\" to=\"%s\" subject=\"%s\" date=%.6f viewed=%d new=%d important=%d spam=%d",
           one_line(from, f, sizeof f), one_line(to, t, sizeof t), one_line(subject, s, sizeof s), date,
           (viewed & 0xFF) != 0, (is_new & 0xFF) != 0, (important & 0xFF) != 0, (spam & 0xFF) != 0);
}

TW_EXPORT void MessageBody(const char* header, const char* body) {
  log_line("MessageBody header=%zu bytes body=%zu bytes", header ? strlen(header) : 0, body ? strlen(body) : 0);
}
