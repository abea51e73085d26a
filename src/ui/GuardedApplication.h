#pragma once
#include <QApplication>

// The application object. An error that escapes an event handler is shown in
// the standard error box and the program carries on, instead of unwinding
// through the event loop.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
