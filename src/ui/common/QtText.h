#pragma once
// Texts between the core (UTF-8 std::string) and Qt (QString), and translated captions.
#include <QString>
#include <string>

#include "model/Language.h"

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }
// The caption in the chosen language.
inline QString Tr(const std::string& text) { return QString::fromStdString(Translate(text)); }
