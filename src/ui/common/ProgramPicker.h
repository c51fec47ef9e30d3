#pragma once
// Choosing a program to start: a file dialog that offers executables and the
// desktop's application entries (.desktop files), starting in the folder of the
// current command (or the system's applications folder when there is none).
#include <QString>

class QWidget;

// The chosen file, or current unchanged when the dialog was cancelled. A chosen name
// holding blanks is quoted so that the command line keeps it as one program.
QString PickProgram(QWidget* parent, const QString& current);

// The folder the dialog starts in for a command text.
QString ProgramPickerFolder(const QString& current);
