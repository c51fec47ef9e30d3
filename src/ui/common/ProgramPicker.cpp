/*
 * Picks a program for a command line. ProgramPickerFolder takes the first word of the current
 * command and finds a folder to start in. PickProgram opens a Qt-drawn file dialog in that folder.
 * Its "Programs" filter lists only executable files, and the other filters list every file. The
 * chosen path is returned, quoted when it holds a blank.
 */
#include "ui/common/ProgramPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "base/TextUtils.h"
#include "ui/common/LanguageUi.h"

QString ProgramPickerFolder(const QString& current) {
  // The program is the first word of the command (quotes group a name with blanks).
  const std::string program = SplitCommandLine(current.trimmed().toStdString()).Program;
  if (!program.empty()) {
    const QFileInfo info(QString::fromStdString(program));
    // Only an absolute path whose folder exists is used; a bare name such as "firefox" falls
    // through to the system folders below.
    if (info.isAbsolute() && info.dir().exists()) return info.absolutePath();
  }
  // The first of these that exists wins; the home folder is the last resort.
  for (const char* folder : {"/usr/share/applications", "/usr/bin"})
    if (QDir(folder).exists()) return folder;
  return QDir::homePath();
}

QString PickProgram(QWidget* parent, const QString& current) {
  const QString programs = TranslateQ("Programs") + " (*)";
  const QString entries = TranslateQ("Desktop entries") + " (*.desktop)";
  const QString all = TranslateQ("All Files") + " (*)";
  QFileDialog dialog(parent, TranslateQ("Choose a program"), ProgramPickerFolder(current));
  // The dialog's own list is needed to show executable files alone.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({programs, entries, all});
  // Folders stay listed under every filter (AllDirs) so the user can still move around; only the
  // "Programs" filter adds Executable, which hides files without the execute permission.
  auto applyFilter = [&dialog, programs](const QString& filter) {
    const QDir::Filters base = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Files;
    dialog.setFilter(filter == programs ? base | QDir::Executable : base);
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, applyFilter);
  // filterSelected fires only when the user changes the filter, so the first filter, "Programs",
  // is applied by hand here.
  applyFilter(programs);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return current;
  QString chosen = dialog.selectedFiles().first();
  // For example, /opt/My Tools/run becomes "/opt/My Tools/run", so splitting the command keeps it
  // as one word.
  if (chosen.contains(' ')) chosen = '"' + chosen + '"';
  return chosen;
}
