/*
 * Brings every text of a Qt window to the active language and back to English. ApplyLanguage walks
 * a window, its child widgets and their actions, and hands each text to Swap through a getter and
 * setter pair. Swap stores the English text and the translated text as dynamic properties on the
 * owning object, so that turning back restores the exact English text instead of looking it up
 * again. TranslateForm and TranslateFrame first turn the window back if a language is applied,
 * then load and apply the active one. The shared TLanguage record tracks which language the main
 * window shows.
 */
#include "ui/common/LanguageUi.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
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
// The property name and value that mark an object for IsKeptUntranslated; a missing property or
// any other value leaves the object translatable.
const char kTagProperty[] = "tag";
constexpr int kUntranslatedTag = 999;

std::string ToStd(const QString& s) { return s.toStdString(); }

// An empty text is never looked up, and an empty result from the table keeps the text as it was.
// Untranslated strings therefore pass through unchanged.
QString Convert(const QString& text, bool toTranslated) {
  if (text.isEmpty()) return text;
  std::string r = toTranslated ? Translate(ToStd(text)) : Untranslate(ToStd(text));
  return r.empty() ? text : QString::fromStdString(r);
}

// The English text a translated slot of an object had, kept so that turning back to
// English gives exactly that text: the table's English keys have lost their "&" marks
// (an "&&" would come back as two blanks: "Review Spam  Junk E-Mail").
QByteArray EnglishKey(const char* slot, int index) {
  return QByteArray("tarnwell_en_") + slot + QByteArray::number(index);
}
// The translated text as it was set. Comparing against it later shows whether code has replaced
// the text since, in which case the stored English is stale.
QByteArray ShownKey(const char* slot, int index) {
  return QByteArray("tarnwell_tr_") + slot + QByteArray::number(index);
}

// Applies convert to a text held by getter/setter, leaving equal texts untouched. owner
// and slot (with index for the tabs of a bar) name where the English text is kept.
template <typename Get, typename Set>
void Swap(QObject* owner, const char* slot, int index, bool to, Get get, Set set) {
  QString old = get();
  // Turning back reads and then clears both stored texts, so each translation is undone from its
  // record at most once.
  if (!to) {
    const QVariant english = owner->property(EnglishKey(slot, index).constData());
    const bool unchanged = owner->property(ShownKey(slot, index).constData()).toString() == old;
    owner->setProperty(EnglishKey(slot, index).constData(), QVariant());
    owner->setProperty(ShownKey(slot, index).constData(), QVariant());
    // The stored English is used only when the text is still the one this code set. Otherwise the
    // text falls through to Untranslate like any other.
    if (english.isValid() && unchanged) {
      if (english.toString() != old) set(english.toString());
      return;
    }
  }
  // Translating, or turning back a text with no usable record, goes through the table. A text the
  // table leaves unchanged is neither recorded nor set.
  QString now = Convert(old, to);
  if (now == old) return;
  if (to) {
    // The English is recorded only when the text actually changed, so an untouched text has no
    // record to restore.
    owner->setProperty(EnglishKey(slot, index).constData(), old);
    owner->setProperty(ShownKey(slot, index).constData(), now);
  }
  set(now);
}
// The form for slots holding a single text, which are all stored under index 0.
template <typename Get, typename Set>
void Swap(QObject* owner, const char* slot, bool to, Get get, Set set) {
  Swap(owner, slot, 0, to, get, set);
}

void ApplyToAction(QAction* a, bool to) {
  // Separators have no text, and kept-untranslated actions are skipped along with their menu.
  if (IsKeptUntranslated(a) || a->isSeparator()) return;
  // A tool tip that only repeats the text follows the text by itself.
  bool ownToolTip = a->toolTip() != QString(a->text()).remove('&');
  // An icon text of its own (a button that keeps the "..." of its action) is translated
  // beside the text; one that follows the text follows it by itself.
  const bool ownIconText = a->iconText() != QString(a->text()).remove('&').remove("...").trimmed();
  // Both checks above compare against the text before it is swapped. After the swap, a tool tip
  // that merely followed the English text would no longer match and would be swapped twice.
  Swap(
      a, "text", to, [&] { return a->text(); }, [&](const QString& s) { a->setText(s); });
  if (ownIconText)
    Swap(
        a, "icon", to, [&] { return a->iconText(); }, [&](const QString& s) { a->setIconText(s); });
  if (ownToolTip)
    Swap(
        a, "tip", to, [&] { return a->toolTip(); }, [&](const QString& s) { a->setToolTip(s); });
  // The title of an action's submenu is kept on the menu itself, not on the action.
  if (QMenu* m = a->menu())
    Swap(
        m, "title", to, [&] { return m->title(); }, [&](const QString& s) { m->setTitle(s); });
}

void ApplyToWidget(QWidget* w, bool to) {
  if (IsKeptUntranslated(w)) return;
  // Only top-level windows show a title.
  if (w->isWindow())
    Swap(
        w, "window", to, [&] { return w->windowTitle(); }, [&](const QString& s) { w->setWindowTitle(s); });
  Swap(
      w, "tip", to, [&] { return w->toolTip(); }, [&](const QString& s) { w->setToolTip(s); });
  Swap(
      w, "name", to, [&] { return w->accessibleName(); }, [&](const QString& s) { w->setAccessibleName(s); });
  if (auto* e = qobject_cast<QLineEdit*>(w))
    Swap(
        e, "hint", to, [&] { return e->placeholderText(); },
        [&](const QString& s) { e->setPlaceholderText(s); });
  // An editable combo box's items are skipped.
  if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
    for (int i = 0; i < c->count(); ++i)
      Swap(
          c, "item", i, to, [&] { return c->itemText(i); }, [&](const QString& s) { c->setItemText(i, s); });
  // Plain item views get their column headers through the model. Tree and table widgets are
  // excluded here because their header items are handled in the branches below.
  if (auto* view = qobject_cast<QAbstractItemView*>(w);
      view && !qobject_cast<QTreeWidget*>(w) && !qobject_cast<QTableWidget*>(w) && view->model())
    for (int c = 0; c < view->model()->columnCount(); ++c)
      Swap(
          view, "column", c, to, [&] { return view->model()->headerData(c, Qt::Horizontal).toString(); },
          [&](const QString& s) { view->model()->setHeaderData(c, Qt::Horizontal, s); });
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    Swap(
        b, "text", to, [&] { return b->text(); }, [&](const QString& s) { b->setText(s); });
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    // Rich-text labels are skipped, so their markup is never passed through the table.
    if (l->textFormat() != Qt::RichText)
      Swap(
          l, "text", to, [&] { return l->text(); }, [&](const QString& s) { l->setText(s); });
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    Swap(
        g, "title", to, [&] { return g->title(); }, [&](const QString& s) { g->setTitle(s); });
  } else if (auto* m = qobject_cast<QMenu*>(w)) {
    Swap(
        m, "title", to, [&] { return m->title(); }, [&](const QString& s) { m->setTitle(s); });
  } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
    for (int i = 0; i < t->count(); ++i) {
      Swap(
          t, "tab", i, to, [&] { return t->tabText(i); }, [&](const QString& s) { t->setTabText(i, s); });
      Swap(
          t, "tabtip", i, to, [&] { return t->tabToolTip(i); },
          [&](const QString& s) { t->setTabToolTip(i, s); });
    }
  } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
    // A tab bar owned by a tab widget is skipped, since the tab widget's branch already swaps the
    // same captions.
    if (!qobject_cast<QTabWidget*>(tb->parentWidget()))
      for (int i = 0; i < tb->count(); ++i)
        Swap(
            tb, "tab", i, to, [&] { return tb->tabText(i); },
            [&](const QString& s) { tb->setTabText(i, s); });
  } else if (auto* box = qobject_cast<QToolBox*>(w)) {
    for (int i = 0; i < box->count(); ++i)
      Swap(
          box, "item", i, to, [&] { return box->itemText(i); },
          [&](const QString& s) { box->setItemText(i, s); });
  } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    if (QTreeWidgetItem* h = tree->headerItem())
      for (int c = 0; c < h->columnCount(); ++c)
        Swap(
            tree, "header", c, to, [&] { return h->text(c); }, [&](const QString& s) { h->setText(c, s); });
  } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
    for (int c = 0; c < table->columnCount(); ++c)
      if (QTableWidgetItem* h = table->horizontalHeaderItem(c))
        Swap(
            table, "header", c, to, [&] { return h->text(); }, [&](const QString& s) { h->setText(s); });
  }
}

// Without settings, the active language counts as 0, which this file treats as English.
int Active() {
  const TLanguage& l = Language();
  return l.Settings ? l.Settings->ActiveLanguage : 0;
}

// Entries of the language list are replaced in place. An entry the table has no form for keeps its
// current text.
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
  // An action added to several widgets, such as a menu and a tool bar, is swapped only once. A
  // second pass would find the record already cleared, or translate an already translated text.
  QSet<QObject*> seen;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  // The window itself comes first so that its own title and tips are included.
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    ApplyToWidget(w, toTranslated);
    for (QAction* a : w->actions())
      if (!seen.contains(a)) {
        seen.insert(a);
        ApplyToAction(a, toTranslated);
      }
  }
  // This catches actions the window owns that no widget lists.
  for (QAction* a : window->findChildren<QAction*>())
    if (!seen.contains(a)) {
      seen.insert(a);
      ApplyToAction(a, toTranslated);
    }
}

namespace {
void TranslateSteps(QWidget* window, bool isMainWindow, const TLanguageExtras& extras) {
  TLanguage& l = Language();
  // A nonzero AppliedLanguage means some language may be showing, so the window is turned back to
  // English before a new language is applied.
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
    // LoadLanguageFile may update AppliedLanguage and AppliedName. For other windows both are
    // saved here and restored below, so the main window's record stays as it was.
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
  // The main window is left alone when its applied language already matches the active one. Other
  // windows are always processed.
  if (isMainWindow && Active() == Language().AppliedLanguage) return;
  TranslateSteps(window, isMainWindow, extras);
}

void TranslateFrame(QWidget* frame) {
  if (frame) TranslateSteps(frame, false, {});
}

void RefreshLanguages(QWidget* mainWindow, const TLanguageExtras& extras) {
  ScanLanguages();
  // The value -1 makes TranslateForm skip its early return, unless Active() returns -1. Because -1
  // is nonzero, the main window is first turned back to English with its applied table and then
  // translated anew.
  Language().AppliedLanguage = -1;
  TranslateForm(mainWindow, true, extras);
}
