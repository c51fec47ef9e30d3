#pragma once
// Printing a previewed message: the header rows, a bar, then the text.
#include <QList>
#include <QPair>
#include <QString>

class QPrinter;

// Prints each header row as "caption:  value" (the caption bold), a black bar, and the
// text below it; long lines wrap at the right margin and a full page continues on the
// next one. The layout is scaled from a 600 dpi page to the printer's resolution.
void PrintMessage(QPrinter& printer, const QList<QPair<QString, QString>>& header, const QString& text);
