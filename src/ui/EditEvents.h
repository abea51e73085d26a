#pragma once
#include <QColor>
#include <QLineEdit>
#include <QObject>
#include <functional>

// Routes a numeric edit box's key presses and exits to its form's handlers,
// the way the forms' edits work: the key-press handler sees each typed
// character as a code and may change it or discard it (code 0); the exit
// handler runs when the focus moves to another control of the same window.
// Switching to another window is not an exit. Change handlers are connected
// to textChanged directly.
class EditEvents : public QObject {
  Q_OBJECT

 public:
  using KeyPressHandler = std::function<void(char& key)>;
  using ExitHandler = std::function<void()>;

  // Installs itself on `edit` and lives as long as the edit.
  static void Install(QLineEdit* edit, KeyPressHandler keyPress, ExitHandler exit);

  // Character codes of the keys that are not plain characters.
  static constexpr char kBackspace = 8;
  static constexpr char kEnter = 13;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EditEvents(QLineEdit* edit, KeyPressHandler keyPress, ExitHandler exit);

  QLineEdit* edit_;
  KeyPressHandler keyPress_;
  ExitHandler exit_;
};

// Both forms have four numeric edits, Edit1 .. Edit4, each with its key-press,
// change and exit handler; this wires all of them.
template <typename Form>
void InstallNumericEdits(Form* form) {
  EditEvents::Install(
      form->Edit1, [form](char& key) { form->Edit1KeyPress(key); }, [form] { form->Edit1Exit(); });
  EditEvents::Install(
      form->Edit2, [form](char& key) { form->Edit2KeyPress(key); }, [form] { form->Edit2Exit(); });
  EditEvents::Install(
      form->Edit3, [form](char& key) { form->Edit3KeyPress(key); }, [form] { form->Edit3Exit(); });
  EditEvents::Install(
      form->Edit4, [form](char& key) { form->Edit4KeyPress(key); }, [form] { form->Edit4Exit(); });
  QObject::connect(form->Edit1, &QLineEdit::textChanged, form, [form] { form->Edit1Change(); });
  QObject::connect(form->Edit2, &QLineEdit::textChanged, form, [form] { form->Edit2Change(); });
  QObject::connect(form->Edit3, &QLineEdit::textChanged, form, [form] { form->Edit3Change(); });
  QObject::connect(form->Edit4, &QLineEdit::textChanged, form, [form] { form->Edit4Change(); });
}

// The edit colours: the window colour, and yellow while the text differs from
// the stored value.
QColor WindowColor();
inline QColor ChangedColor() {
  return QColor(255, 255, 0);
}
void SetEditColor(QLineEdit* edit, const QColor& color);
QColor EditColor(const QLineEdit* edit);
