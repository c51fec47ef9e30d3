#include "ui/common/LanguageUi.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QWidget>

#include "model/Language.h"
#include "model/Settings.h"

namespace {
const char kTagProperty[] = "tag";
constexpr int kUntranslatedTag = 999;

std::string ToStd(const QString& s) { return s.toStdString(); }

QString Convert(const QString& text, bool toTranslated) {
  if (text.isEmpty()) return text;
  std::string r = toTranslated ? Translate(ToStd(text)) : Untranslate(ToStd(text));
  return r.empty() ? text : QString::fromStdString(r);
}

// Applies convert to a text held by getter/setter, leaving equal texts untouched.
template <typename Get, typename Set>
void Swap(bool to, Get get, Set set) {
  QString old = get();
  QString now = Convert(old, to);
  if (now != old) set(now);
}

void ApplyToAction(QAction* a, bool to) {
  if (IsKeptUntranslated(a) || a->isSeparator()) return;
  // A tool tip that only repeats the text follows the text by itself.
  bool ownToolTip = a->toolTip() != QString(a->text()).remove('&');
  Swap(
      to, [&] { return a->text(); }, [&](const QString& s) { a->setText(s); });
  if (ownToolTip)
    Swap(
        to, [&] { return a->toolTip(); }, [&](const QString& s) { a->setToolTip(s); });
  if (QMenu* m = a->menu())
    Swap(
        to, [&] { return m->title(); }, [&](const QString& s) { m->setTitle(s); });
}

void ApplyToWidget(QWidget* w, bool to) {
  if (IsKeptUntranslated(w)) return;
  if (w->isWindow())
    Swap(
        to, [&] { return w->windowTitle(); }, [&](const QString& s) { w->setWindowTitle(s); });
  Swap(
      to, [&] { return w->toolTip(); }, [&](const QString& s) { w->setToolTip(s); });
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    Swap(
        to, [&] { return b->text(); }, [&](const QString& s) { b->setText(s); });
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->textFormat() != Qt::RichText)
      Swap(
          to, [&] { return l->text(); }, [&](const QString& s) { l->setText(s); });
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    Swap(
        to, [&] { return g->title(); }, [&](const QString& s) { g->setTitle(s); });
  } else if (auto* m = qobject_cast<QMenu*>(w)) {
    Swap(
        to, [&] { return m->title(); }, [&](const QString& s) { m->setTitle(s); });
  } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
    for (int i = 0; i < t->count(); ++i) {
      Swap(
          to, [&] { return t->tabText(i); }, [&](const QString& s) { t->setTabText(i, s); });
      Swap(
          to, [&] { return t->tabToolTip(i); }, [&](const QString& s) { t->setTabToolTip(i, s); });
    }
  } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
    if (!qobject_cast<QTabWidget*>(tb->parentWidget()))
      for (int i = 0; i < tb->count(); ++i)
        Swap(
            to, [&] { return tb->tabText(i); }, [&](const QString& s) { tb->setTabText(i, s); });
  } else if (auto* box = qobject_cast<QToolBox*>(w)) {
    for (int i = 0; i < box->count(); ++i)
      Swap(
          to, [&] { return box->itemText(i); }, [&](const QString& s) { box->setItemText(i, s); });
  } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    if (QTreeWidgetItem* h = tree->headerItem())
      for (int c = 0; c < h->columnCount(); ++c)
        Swap(
            to, [&] { return h->text(c); }, [&](const QString& s) { h->setText(c, s); });
  } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
    for (int c = 0; c < table->columnCount(); ++c)
      if (QTableWidgetItem* h = table->horizontalHeaderItem(c))
        Swap(
            to, [&] { return h->text(); }, [&](const QString& s) { h->setText(s); });
  }
}

int Active() {
  const TLanguage& l = Language();
  return l.Settings ? l.Settings->ActiveLanguage : 0;
}

void ApplyToLanguageList(bool to) {
  TSettings* s = Language().Settings;
  if (!s) return;
  for (size_t i = 0; i < s->Languages.size(); ++i) {
    std::string r = to ? Translate(s->Languages[i]) : Untranslate(s->Languages[i]);
    if (!r.empty()) s->Languages[i] = r;
  }
}
}  // namespace

void KeepUntranslated(QObject* object) { object->setProperty(kTagProperty, kUntranslatedTag); }

bool IsKeptUntranslated(const QObject* object) {
  QVariant v = object->property(kTagProperty);
  return v.isValid() && v.toInt() == kUntranslatedTag;
}

QString TranslateQ(const QString& text) { return QString::fromStdString(Translate(text.toStdString())); }

QString UntranslateQ(const QString& text) { return QString::fromStdString(Untranslate(text.toStdString())); }

void ApplyLanguage(QWidget* window, bool toTranslated) {
  if (!window) return;
  QSet<QObject*> seen;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    ApplyToWidget(w, toTranslated);
    for (QAction* a : w->actions())
      if (!seen.contains(a)) {
        seen.insert(a);
        ApplyToAction(a, toTranslated);
      }
  }
  for (QAction* a : window->findChildren<QAction*>())
    if (!seen.contains(a)) {
      seen.insert(a);
      ApplyToAction(a, toTranslated);
    }
}

namespace {
void TranslateSteps(QWidget* window, bool isMainWindow, const TLanguageExtras& extras) {
  TLanguage& l = Language();
  if (l.AppliedLanguage != 0) {
    // The main window's texts are turned back with the table of the language it shows,
    // which another window may have replaced since.
    if (isMainWindow && !l.AppliedName.empty() && l.TableName != l.AppliedName)
      LoadLanguageTable(l.AppliedName);
    ApplyLanguage(window, false);
    if (isMainWindow) ApplyToLanguageList(false);
    if (extras) extras(false);
    // The window now shows English; with English chosen it stays so.
    if (isMainWindow && Active() == 0) {
      l.AppliedLanguage = 0;
      l.AppliedName.clear();
    }
  }
  if (Active() != 0) {
    // Only the main window's translation changes what the main window shows.
    int applied = l.AppliedLanguage;
    std::string appliedName = l.AppliedName;
    LoadLanguageFile();
    if (!isMainWindow) {
      l.AppliedLanguage = applied;
      l.AppliedName = appliedName;
    }
    ApplyLanguage(window, true);
    if (isMainWindow) ApplyToLanguageList(true);
    if (extras) extras(true);
  }
}
}  // namespace

void TranslateForm(QWidget* window, bool isMainWindow, const TLanguageExtras& extras) {
  if (!window) return;
  if (isMainWindow && Active() == Language().AppliedLanguage) return;
  TranslateSteps(window, isMainWindow, extras);
}

void TranslateFrame(QWidget* frame) {
  if (frame) TranslateSteps(frame, false, {});
}

void RefreshLanguages(QWidget* mainWindow, const TLanguageExtras& extras) {
  ScanLanguages();
  Language().AppliedLanguage = -1;
  TranslateForm(mainWindow, true, extras);
}
