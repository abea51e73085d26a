/*
 * Both kinds of message go through Show. An installed sink receives every message; otherwise a
 * modal box opens over the active window.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {
MessageSink& Sink() {
  static MessageSink sink;
  return sink;
}

void Show(MessageKind kind, const QString& text) {
  if (Sink()) {
    Sink()(kind, text);
    return;
  }
  // Errors get the Critical icon; messages get no icon.
  QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QStringLiteral("Velantrix"), text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}
}  // namespace

void SetMessageSink(MessageSink sink) {
  Sink() = std::move(sink);
}

void ShowMessage(const QString& text) {
  Show(MessageKind::Message, text);
}

void ShowErrorBox(const QString& text) {
  Show(MessageKind::Error, text);
}
