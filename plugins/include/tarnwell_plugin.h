/*
 * tarnwell_plugin.h - the interface between Tarnwell and its plug-in libraries.
 *
 * A plug-in is a shared library (".so") in the "plugins" folder beside the
 * Tarnwell executable. Every export uses the C calling convention and an
 * unmangled name (use TW_EXPORT). Every export is optional except
 * "InterfaceVersion", which must return TW_INTERFACE_VERSION (1) or more;
 * the plug-in scan of the options page also needs "PluginName" and "PluginType".
 *
 * Conventions:
 *  - integers are 32-bit signed (int32_t);
 *  - a text is a pointer to a NUL-terminated single-byte string;
 *  - a Boolean argument is a tw_bool holding 0 (false) or 1 (true); for a
 *    Boolean result the host reads only the low 8 bits;
 *  - a date is a double: days since 30 December 1899, the fraction being the
 *    time of day, local time;
 *  - a "short string" is a 256-byte buffer whose first byte is the length
 *    (0..255) and whose characters follow (no NUL needed).
 *
 * Memory: a text a protocol plug-in stores through the host's text pointer
 * (the char** arguments) is handed back to the plug-in's "FreePChar" once the
 * host has copied it; FreePChar frees it and sets the pointer to NULL. A plug-in
 * without "FreePChar" must allocate those texts with malloc(): the host then
 * releases them with free(). The text returned by "LastErrorMsg" stays owned by
 * the plug-in. Texts passed to a plug-in are valid only during the call.
 *
 * All exports are called on the host's main thread, synchronously.
 *
 * Licence. Tarnwell itself is under the GNU General Public License, version 3
 * or later (GPL-3.0-or-later). This header, and the sample plug-ins beside it
 * (plugins/maildir, plugins/notifylog), are under the MIT licence below
 * (SPDX: MIT; Debian calls it "Expat"), so they may be included in or copied
 * into a plug-in under any terms. A plug-in that Tarnwell loads forms a
 * combined work with the program, and the program's licence has no exception
 * for plug-ins: a plug-in distributed for use with Tarnwell must be under a
 * licence compatible with GPL-3.0-or-later (MIT, BSD, LGPL, GPL and the like).
 *
 * Copyright (C) 2026 the Tarnwell developers
 *
 * Permission is hereby granted, free of charge, to any person obtaining a copy
 * of this software and associated documentation files (the "Software"), to deal
 * in the Software without restriction, including without limitation the rights
 * to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
 * copies of the Software, and to permit persons to whom the Software is
 * furnished to do so, subject to the following conditions:
 *
 * The above copyright notice and this permission notice shall be included in
 * all copies or substantial portions of the Software.
 *
 * THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
 * IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
 * FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
 * AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
 * LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
 * OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
 * SOFTWARE.
 */
#ifndef TARNWELL_PLUGIN_H
#define TARNWELL_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
#define TW_EXTERN_C extern "C"
extern "C" {
#else
#define TW_EXTERN_C
#endif

/* Put in front of every exported function. */
#define TW_EXPORT TW_EXTERN_C __attribute__((visibility("default")))

#define TW_INTERFACE_VERSION 1

/* Plug-in types returned by "PluginType". */
#define TW_PLUGIN_NOTIFY 0
#define TW_PLUGIN_PROTOCOL 1

typedef int32_t tw_bool;

/* Progress callback installed with "SetOnWork": called with the context pointer
 * and the number of bytes received so far in the current transfer. */
typedef void (*tw_work_fn)(void* context, int32_t count);

/* ---- common to all plug-ins ------------------------------------------------ */
/* int32_t InterfaceVersion(void);            must return 1 or more          */
typedef int32_t (*tw_interface_version_fn)(void);
/* void Init(void);                           after loading an enabled plug-in and when switched on */
typedef void (*tw_init_fn)(void);
/* void Unload(void);                         when the user switches the plug-in off */
typedef void (*tw_unload_fn)(void);
/* void FreePChar(char** text);               frees *text, sets it to NULL   */
typedef void (*tw_free_pchar_fn)(char** text);
/* void PluginName(unsigned char* buffer);    fills a 256-byte short string   */
typedef void (*tw_plugin_name_fn)(unsigned char* buffer);
/* uint8_t PluginType(void);                  TW_PLUGIN_NOTIFY or TW_PLUGIN_PROTOCOL */
typedef uint8_t (*tw_plugin_type_fn)(void);
/* void ShowOptions(void* owner);             the plug-in's own options dialog; owner
 *                                            is the host's main window handle (may be NULL) */
typedef void (*tw_show_options_fn)(void* owner);

/* ---- notification plug-ins ------------------------------------------------- */
/* void Notify(int32_t total, int32_t unviewed, int32_t new_count, tw_bool reset_tray); */
typedef void (*tw_notify_fn)(int32_t total, int32_t unviewed, int32_t new_count, tw_bool reset_tray);
/* void MessageCheck(const char* from, const char* to, const char* subject, double date,
 *                   tw_bool viewed, tw_bool is_new, tw_bool important, tw_bool spam); */
typedef void (*tw_message_check_fn)(const char* from, const char* to, const char* subject, double date,
                                    tw_bool viewed, tw_bool is_new, tw_bool important, tw_bool spam);
/* void MessageBody(const char* header, const char* body); */
typedef void (*tw_message_body_fn)(const char* header, const char* body);

/* ---- protocol plug-ins ----------------------------------------------------- */
/* void Protocols(unsigned char* buffer);  short string "NAME:port,NAME2:port";
 *                                          a protocol without a port needs no server */
typedef void (*tw_protocols_fn)(unsigned char* buffer);
/* void Connect(server, port, protocol, user_name, password, timeout_ms);
 *   failure: leave a message for LastErrorMsg */
typedef void (*tw_connect_fn)(const char* server, int32_t port, const char* protocol, const char* user_name,
                              const char* password, int32_t timeout_ms);
typedef void (*tw_disconnect_fn)(void);
typedef tw_bool (*tw_connected_fn)(void);
/* int32_t CheckMessages(void);            number of messages, -1 on failure */
typedef int32_t (*tw_check_messages_fn)(void);
/* tw_bool RetrieveHeader(int32_t msg_num, char** text);  header lines, CR LF after each */
typedef tw_bool (*tw_retrieve_header_fn)(int32_t msg_num, char** text);
/* tw_bool RetrieveRaw(int32_t msg_num, char** text);     the whole message */
typedef tw_bool (*tw_retrieve_raw_fn)(int32_t msg_num, char** text);
/* tw_bool RetrieveTop(int32_t msg_num, int32_t lines, char** text);  header, blank line, first lines */
typedef tw_bool (*tw_retrieve_top_fn)(int32_t msg_num, int32_t lines, char** text);
/* int32_t RetrieveMsgSize(int32_t msg_num);  bytes, -1 when unknown */
typedef int32_t (*tw_retrieve_msg_size_fn)(int32_t msg_num);
/* tw_bool UIDL(char** text, int32_t msg_num);  "number uid" lines; msg_num -1 = all */
typedef tw_bool (*tw_uidl_fn)(char** text, int32_t msg_num);
/* tw_bool Delete(int32_t msg_num);           marked; removed at Disconnect */
typedef tw_bool (*tw_delete_fn)(int32_t msg_num);
/* void SetOnWork(tw_work_fn code, void* context);  code NULL removes the callback */
typedef void (*tw_set_on_work_fn)(tw_work_fn code, void* context);
/* const char* LastErrorMsg(void);            last error, or NULL when none */
typedef const char* (*tw_last_error_msg_fn)(void);

#ifdef __cplusplus
}
#endif

#endif /* TARNWELL_PLUGIN_H */
