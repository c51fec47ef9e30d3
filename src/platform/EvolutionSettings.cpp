#include "platform/EvolutionSettings.h"

#include <gio/gio.h>

namespace {
constexpr const char* kSchema = "org.gnome.evolution-data-server";
constexpr const char* kKey = "default-mail-account";
}  // namespace

std::string EvolutionDefaultMailAccount() {
  // GSettings aborts the program on a schema or key it does not know: look first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return {};
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
  if (!schema) return {};
  const bool hasKey = g_settings_schema_has_key(schema, kKey);
  g_settings_schema_unref(schema);
  if (!hasKey) return {};
  GSettings* settings = g_settings_new(kSchema);
  gchar* value = g_settings_get_string(settings, kKey);
  std::string uid = value ? value : "";
  g_free(value);
  g_object_unref(settings);
  return uid;
}
