#pragma once
// System-wide hot keys on X11: each of the four hot keys is grabbed on the root window
// through XCB (Qt's X11 native interface), once for every state of NumLock and
// CapsLock, so that it fires whatever those locks say. A grab the X server refuses
// (another program owns the combination) is reported, not retried. Without X11 the
// desktop portal's GlobalShortcuts interface is used where the desktop offers it.
#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <cstdint>
#include <vector>

class TGlobalHotKeys : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit TGlobalHotKeys(QObject* parent = nullptr);
  ~TGlobalHotKeys() override;

  // Whether this desktop delivers system-wide hot keys (an X11 display or the portal).
  bool Available() const;
  // Unregisters every hot key, then registers hot key i (1 to 4) for values[i-1] when
  // it is not 0. Returns the hot keys that could not be registered.
  QList<int> Register(const int32_t (&values)[4]);
  // Removes hot keys 1 to 4.
  void Unregister();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  // Hot key id (1 to 4) was pressed.
  void Activated(int id);

 private:
  struct TGrab {
    int Id;
    uint8_t KeyCode;
    uint16_t Modifiers;  // without the lock modifiers
  };
  uint8_t KeyCodeOf(uint32_t keySym) const;
  uint16_t NumLockMask() const;

  struct xcb_connection_t* FConnection = nullptr;
  uint32_t FRoot = 0;
  std::vector<TGrab> FGrabs;
  uint16_t FLockMasks = 0;                  // CapsLock | NumLock
  class TPortalHotKeys* FPortal = nullptr;  // without X11: the desktop portal
};
