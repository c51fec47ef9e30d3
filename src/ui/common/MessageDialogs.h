#pragma once
// The two message dialogs of the whole program. Callers translate the text; the dialog
// translates its own title and buttons. Results are TModalResult numbers.
#include <string>

#include "state/UserInterface.h"

class QMessageBox;
class QWidget;

// Builds the dialog for text, kind (TMsgDlgType) and buttons (a set of TMsgDlgBtn),
// translated and ready to show. Each button carries its result number.
QMessageBox* BuildMessageDlg(const std::string& text, TMsgDlgType kind, int buttons, int helpContext = 0,
                             QWidget* parent = nullptr);
// The result number of the button that closed box (the escape button's when it was
// closed otherwise; mrNone for Help).
int MessageDlgResult(const QMessageBox* box);
// Modal dialog; returns the button pressed.
int ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons, int helpContext = 0,
                   QWidget* parent = nullptr);
// The same dialog, on top and without waiting; any button closes it and closing
// releases it (watch its destroyed signal).
QMessageBox* ShowMessageModeless(const std::string& text, TMsgDlgType kind, int buttons, int helpContext = 0);
// The English title of a kind ("Warning", "Error", "Information", "Confirmation", the
// program's name for custom).
std::string MessageDlgTitle(TMsgDlgType kind);
