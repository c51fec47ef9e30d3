/*
 * Grabs up to four global hot keys. On X11 it grabs each key on the root window through XCB and
 * matches key presses in a native event filter. Without an X connection it hands the keys to a
 * desktop portal over the session D-Bus and forwards the portal's Activated signal. Register
 * always drops earlier keys first and returns the 1-based slots it could not take. Each key is
 * grabbed under four lock combinations (none, CapsLock, NumLock, both), so it fires whatever lock
 * keys are on.
 */
#include "ui/options/GlobalHotKeys.h"

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>

#include "ui/options/HotKeyMap.h"
#include "ui/options/PortalHotKeys.h"

namespace {
constexpr uint32_t kNumLockSym = 0xff7f;
}

TGlobalHotKeys::TGlobalHotKeys(QObject* parent) : QObject(parent) {
  // No GUI application or a non-X11 platform leaves FConnection null, which selects the portal
  // path below.
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
    FConnection = reinterpret_cast<::xcb_connection_t*>(x11->connection());
    if (FConnection) {
      const xcb_setup_t* setup = xcb_get_setup(reinterpret_cast<::xcb_connection_t*>(FConnection));
      xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
      FRoot = it.data ? it.data->root : 0;
      // Without a root window nothing can be grabbed, so the X path is dropped.
      if (!FRoot) FConnection = nullptr;
    }
  }
  if (FConnection) {
    // Computed once; Register and Unregister derive their lock combinations from it.
    FLockMasks = XCB_MOD_MASK_LOCK | NumLockMask();
    QCoreApplication::instance()->installNativeEventFilter(this);
  } else {
    FPortal = new TPortalHotKeys(QDBusConnection::sessionBus(), this);
    connect(FPortal, &TPortalHotKeys::Activated, this, &TGlobalHotKeys::Activated);
  }
}

bool TGlobalHotKeys::Available() const { return FConnection || (FPortal && FPortal->Available()); }

TGlobalHotKeys::~TGlobalHotKeys() {
  if (!FConnection) return;
  Unregister();
  QCoreApplication::instance()->removeNativeEventFilter(this);
}

uint8_t TGlobalHotKeys::KeyCodeOf(uint32_t keySym) const {
  auto* c = reinterpret_cast<::xcb_connection_t*>(FConnection);
  const xcb_setup_t* setup = xcb_get_setup(c);
  // The keycodes from min to max inclusive, for example 8 to 255 gives 248 keys.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* reply =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
  // 0 means the symbol sits on no key.
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int per = reply->keysyms_per_keycode;
  uint8_t found = 0;
  // The unshifted and shifted symbols of each key; the first key that has it.
  for (int k = 0; k < count && !found; ++k)
    for (int j = 0; j < per && j < 2; ++j)
      if (syms[k * per + j] == keySym) {
        found = static_cast<uint8_t>(setup->min_keycode + k);
        break;
      }
  std::free(reply);
  return found;
}

uint16_t TGlobalHotKeys::NumLockMask() const {
  auto* c = reinterpret_cast<::xcb_connection_t*>(FConnection);
  const uint8_t numLock = KeyCodeOf(kNumLockSym);
  // Kept when the mapping cannot be read or no key carries NumLock.
  uint16_t mask = XCB_MOD_MASK_2;  // where NumLock usually sits
  xcb_get_modifier_mapping_reply_t* reply =
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (!reply) return mask;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
  const int per = reply->keycodes_per_modifier;
  // Eight modifier rows (Shift, Lock, Control, Mod1 to Mod5); a NumLock key found in row 4 gives 1
  // << 4, the Mod2 mask 0x10.
  for (int m = 0; m < 8; ++m)
    for (int j = 0; j < per; ++j)
      if (numLock && codes[m * per + j] == numLock) mask = static_cast<uint16_t>(1 << m);
  std::free(reply);
  return mask;
}

QList<int> TGlobalHotKeys::Register(const int32_t (&values)[4]) {
  // Earlier grabs or portal keys are released even when every new key is then refused.
  Unregister();
  QList<int> refused;
  if (!FConnection) {
    if (FPortal && FPortal->Available()) {
      FPortal->Register(values);  // the desktop confirms or changes them itself
      return refused;
    }
    // No X connection and no portal: every slot that holds a key is refused.
    for (int i = 0; i < 4; ++i)
      if (values[i]) refused << i + 1;
    return refused;
  }
  auto* c = reinterpret_cast<::xcb_connection_t*>(FConnection);
  const uint16_t numLock = FLockMasks & ~XCB_MOD_MASK_LOCK;
  const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, numLock,
                            static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
  for (int i = 0; i < 4; ++i) {
    const int32_t value = values[i];
    // A value of 0 is an empty slot.
    if (value == 0) continue;
    const uint8_t keyCode = KeyCodeOf(HotKeyKeySym(value));
    if (!keyCode) {
      refused << i + 1;
      continue;
    }
    uint16_t mods = 0;
    if (value & HotKeyShift) mods |= XCB_MOD_MASK_SHIFT;
    if (value & HotKeyCtrl) mods |= XCB_MOD_MASK_CONTROL;
    if (value & HotKeyAlt) mods |= XCB_MOD_MASK_1;
    std::vector<uint16_t> done;
    bool ok = true;
    // The key is grabbed under each lock combination with a checked request, so the first failure
    // is seen at once.
    for (uint16_t lock : locks) {
      xcb_void_cookie_t cookie =
          xcb_grab_key_checked(c, 1, FRoot, mods | lock, keyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        std::free(error);
        ok = false;  // another client holds the combination
        break;
      }
      done.push_back(mods | lock);
    }
    if (!ok) {
      // The combinations already taken for this key are released, so a key is either grabbed in
      // all four combinations or not at all.
      for (uint16_t m : done) xcb_ungrab_key(c, keyCode, FRoot, m);
      refused << i + 1;
      continue;
    }
    // Id is the 1-based slot number that Activated reports.
    FGrabs.push_back({i + 1, keyCode, mods});
  }
  // Sends the unchecked ungrab requests still queued.
  xcb_flush(c);
  return refused;
}

void TGlobalHotKeys::Unregister() {
  if (FPortal) FPortal->Unregister();
  if (!FConnection) return;
  auto* c = reinterpret_cast<::xcb_connection_t*>(FConnection);
  const uint16_t numLock = FLockMasks & ~XCB_MOD_MASK_LOCK;
  const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, numLock,
                            static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
  for (const TGrab& g : FGrabs)
    for (uint16_t lock : locks) xcb_ungrab_key(c, g.KeyCode, FRoot, g.Modifiers | lock);
  FGrabs.clear();
  xcb_flush(c);
}

bool TGlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || FGrabs.empty()) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The 0x80 bit marks events sent by another client, so it is masked off before comparing.
  if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  if (key->event != FRoot) return false;
  // Lock bits are dropped so the state compares with the stored modifiers; Ctrl with NumLock on,
  // 0x14, becomes 0x04.
  const uint16_t state = key->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
  for (const TGrab& g : FGrabs)
    if (g.KeyCode == key->detail && g.Modifiers == state) {
      emit Activated(g.Id);
      // Returning true consumes the key press so Qt does not handle it.
      return true;
    }
  return false;
}
