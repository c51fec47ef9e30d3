// Entry of the desktop program.
#include <QApplication>
#include <QMainWindow>

// Starts the Qt application, shows an empty main window with its title and runs the event loop
// until it closes.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Tarnwell 1.0");
  QMainWindow window;
  window.setWindowTitle("Tarnwell 1.0");
  window.show();
  return app.exec();
}
