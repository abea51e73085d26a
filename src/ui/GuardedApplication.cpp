#include "ui/GuardedApplication.h"

#include <exception>

#include "ui/MessageBoxes.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    // Not one of ours or the library's: shown as an error without a message.
    ShowErrorBox(QString());
  }
  return false;
}
