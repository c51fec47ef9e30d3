#pragma once
// System-wide hot keys through the desktop portal's GlobalShortcuts interface (the way
// on Wayland desktops that offer it): one portal session holds the four shortcuts
// "hotkey1".."hotkey4" with the stored combinations as preferred triggers; the desktop
// may ask the user to confirm them, and its Activated signal names the one pressed.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>

class TPortalHotKeys : public QObject {
  Q_OBJECT
 public:
  explicit TPortalHotKeys(const QDBusConnection& bus, QObject* parent = nullptr);
  ~TPortalHotKeys() override;

  // Whether the bus offers the portal's GlobalShortcuts interface.
  bool Available() const { return FAvailable; }
  // Binds the non-zero values (hot key i = values[i-1]) in a new session, closing
  // the one before. The portal answers later; nothing is refused here.
  void Register(const int32_t (&values)[4]);
  void Unregister();

  // The trigger text of a stored combination ("CTRL+SHIFT+a"); empty for none.
  static QString Trigger(int32_t value);

 signals:
  void Activated(int id);

 private slots:
  void OnActivated(const QDBusMessage& signal);
  void OnSessionCreated(uint response, const QVariantMap& results);

 private:
  QString RequestPath(const QString& token) const;
  void Bind();

  QDBusConnection FBus;
  bool FAvailable = false;
  QString FSession;         // object path of the open session, or empty
  QString FPendingRequest;  // the CreateSession request being answered
  int32_t FValues[4] = {};
  int FCounter = 0;
};
