#pragma once
// Bringing Qt windows to the active language: every text and tool tip of a window's
// widgets and actions, tab captions, group titles and list columns pass through
// Translate (or back through Untranslate).
#include <QString>
#include <functional>

class QObject;
class QWidget;

// Texts of a window that the walk does not reach (combo items, tree nodes, pages that
// are not children): called with true to translate them, false to turn them back.
using TLanguageExtras = std::function<void(bool toTranslated)>;

// Marks object so that its own texts are never translated (what other toolkits mark
// with the tag 999); its children are still walked.
void KeepUntranslated(QObject* object);
bool IsKeptUntranslated(const QObject* object);

// Translate and Untranslate for Qt strings.
QString TranslateQ(const QString& text);
QString UntranslateQ(const QString& text);

// Walks window and every widget and action it owns; with toTranslated each text becomes
// its translation, otherwise its English form. An empty result leaves the text alone.
void ApplyLanguage(QWidget* window, bool toTranslated);
// Brings window to the active language: back to English first if another language is
// applied, then the active language's file. The main window (isMainWindow) is only
// touched when the active language changed; for it the language list's entries are
// translated as well, and extras does the texts the walk does not reach.
void TranslateForm(QWidget* window, bool isMainWindow = false, const TLanguageExtras& extras = {});
// The same for a page created inside a window (an options page).
void TranslateFrame(QWidget* frame);
// Rescans the language folder and applies the active language to the main window anew.
void RefreshLanguages(QWidget* mainWindow, const TLanguageExtras& extras = {});
