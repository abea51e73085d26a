#include "ui/EditEvents.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <optional>

namespace {

// The character a key press types, or nothing for keys that type none
// (arrows, Delete, Home, Tab, shortcuts like Ctrl+A and the like keep their
// normal effect). Qt gives some of those a control character as their text;
// like the edit itself, only a printable one without Ctrl counts as typed.
std::optional<char> TypedCharacter(const QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return EditEvents::kEnter;
    case Qt::Key_Backspace:
      return EditEvents::kBackspace;
    default:
      break;
  }
  const QString text = key->text();
  if (text.isEmpty() || !text.at(0).isPrint()) return std::nullopt;
  const Qt::KeyboardModifiers shortcut = key->modifiers() & ~Qt::KeypadModifier;
  if (shortcut == Qt::ControlModifier || shortcut == (Qt::ControlModifier | Qt::ShiftModifier))
    return std::nullopt;
  const char16_t c = text.at(0).unicode();
  // Anything beyond 7-bit ASCII arrives as a negative code, which no filter passes.
  if (text.size() > 1 || c > 127) return static_cast<char>(0x80);
  return static_cast<char>(c);
}

}  // namespace

EditEvents::EditEvents(QLineEdit* edit, KeyPressHandler keyPress, ExitHandler exit)
    : QObject(edit), edit_(edit), keyPress_(std::move(keyPress)), exit_(std::move(exit)) {}

void EditEvents::Install(QLineEdit* edit, KeyPressHandler keyPress, ExitHandler exit) {
  edit->installEventFilter(new EditEvents(edit, std::move(keyPress), std::move(exit)));
}

bool EditEvents::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return false;
  if (event->type() == QEvent::KeyPress) {
    const auto typed = TypedCharacter(static_cast<QKeyEvent*>(event));
    if (!typed) return false;
    char key = *typed;
    keyPress_(key);
    if (key == 0) return true;
    if (key == *typed) return false;
    // The handler changed the character (a point typed as a comma).
    edit_->insert(QString(QChar(key)));
    return true;
  }
  if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) exit_();
  }
  return false;
}

QColor WindowColor() {
  return QApplication::palette().color(QPalette::Base);
}

void SetEditColor(QLineEdit* edit, const QColor& color) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, color);
  edit->setPalette(p);
}

QColor EditColor(const QLineEdit* edit) {
  return edit->palette().color(QPalette::Base);
}
