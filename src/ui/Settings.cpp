/*
 * Implements the DPP settings dialog. The constructor lays out four integer edits and the LPF
 * check box, then reads the stored settings from the settings file into the edits. It fills the
 * matching fields by parsing those texts. For each key typed in an edit, KeyPress sends Enter to
 * that edit's Exit handler and then runs the key through the digit filter. Change colours an edit
 * whose parsed value differs from its field. Each Exit handler either shows an error box for a
 * non-integer or stores the value, rewrites the text and resets the colour. Dpp() gathers the
 * fields and the check box into one vx::DppSettings. The dialog hides itself when it loses
 * activation, unless a modal box is up.
 */
#include "ui/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "dpp/KeyFilters.h"
#include "io/IniFile.h"
#include "io/SettingsFile.h"
#include "io/TextConvert.h"
#include "ui/EditEvents.h"
#include "ui/FormControls.h"
#include "ui/MessageBoxes.h"

TFormSettings* FormSettings = nullptr;

TFormSettings::TFormSettings(const QString& settingsFile, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("DPP settings"));
  setFont(FormFont());
  // The size is fixed because every control sits at absolute coordinates.
  setFixedSize(267, 196);

  Label4 = MakeLabel(this, QStringLiteral("Min pulse height:"), 48, 18);
  Edit1 = MakeEdit(this, QString(), 136, 16, 40);
  Label7 = MakeLabel(this, QStringLiteral("[amp q.steps]"), 180, 18);
  Label5 = MakeLabel(this, QStringLiteral("Min pulse front duration:"), 19, 41);
  Edit2 = MakeEdit(this, QString(), 136, 38, 40);
  Label8 = MakeLabel(this, QStringLiteral("[time q.steps]"), 180, 41);
  Label6 = MakeLabel(this, QStringLiteral("Max pulse front duration:"), 16, 64);
  Edit3 = MakeEdit(this, QString(), 136, 60, 40);
  Label9 = MakeLabel(this, QStringLiteral("[time q.steps]"), 180, 64);
  Label10 = MakeLabel(this, QStringLiteral("1/RC, [Hz]:"), 67, 88);
  Edit4 = MakeEdit(this, QString(), 128, 84, 57);
  CheckBox4 = MakeCheckBox(this, QStringLiteral("LPF"), 200, 88, 41, 17);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, Edit4);
  setTabOrder(Edit4, CheckBox4);

  InstallNumericEdits(this);

  // The filter rate is fixed here rather than read from the file, and Dpp passes it on.
  FilterRateHz = 44100.0f;

  // The integer keys go through the edits' texts into the fields, as typed values would.
  const vx::StoredSettings stored =
      vx::ReadSettings(vx::IniFile::Load(settingsFile.toLocal8Bit().toStdString()));
  Edit1->setText(QString::number(stored.MinPulseHeight));
  Edit2->setText(QString::number(stored.MinPulseDuration));
  Edit3->setText(QString::number(stored.MaxPulseDuration));
  Edit4->setText(QString::number(stored.LPF_Hz));
  CheckBox4->setChecked(stored.LPF_on);
  // The device and the gain have no edits, but their values go through text and the same parser as
  // the edits' values.
  const QString audioDeviceText = QString::number(stored.AudioDevice);
  const QString gainText = QString::number(stored.Gain);

  for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4}) SetEditColor(edit, WindowColor());

  // A text that does not parse leaves its field at the value it was initialised with.
  auto parse = [](const QString& text) { return vx::ParseInteger(text.toStdString()); };
  if (auto v = parse(Edit1->text())) MinPulseHeight = *v;
  if (auto v = parse(Edit2->text())) MinPulseDuration = *v;
  if (auto v = parse(Edit3->text())) MaxPulseDuration = *v;
  if (auto v = parse(Edit4->text())) LPF_Hz = static_cast<float>(*v);
  if (auto v = parse(audioDeviceText)) AudioDevice = *v;
  // Only the low 8 bits of the gain are kept: 260 gives 4.
  if (auto v = parse(gainText)) GainShift = static_cast<std::uint8_t>(*v & 0xFF);
}

vx::DppSettings TFormSettings::Dpp() const {
  vx::DppSettings d;
  d.MinPulseHeight = MinPulseHeight;
  d.MinPulseDuration = MinPulseDuration;
  d.MaxPulseDuration = MaxPulseDuration;
  d.LPF_Hz = LPF_Hz;
  d.FilterRateHz = FilterRateHz;
  d.LpfOn = CheckBox4->isChecked();
  d.AudioDevice = AudioDevice;
  d.GainShift = GainShift;
  return d;
}

// Enter commits the edit through its Exit handler first; the key is then replaced by whatever
// DigitKeyFilter returns for it.
void TFormSettings::KeyPress(char& key, void (TFormSettings::*exit)()) {
  if (key == EditEvents::kEnter) (this->*exit)();
  key = vx::DigitKeyFilter(key);
}

// Text that does not parse leaves the colour unchanged. The comparison is done in double so that
// the float LPF_Hz compares with an integer text. Example: field 100 and text 120 give the changed
// colour; typing 100 back restores the window colour.
void TFormSettings::Change(QLineEdit* edit, double stored) {
  const auto v = vx::ParseInteger(edit->text().toStdString());
  if (!v) return;
  SetEditColor(edit, static_cast<double>(*v) != stored ? ChangedColor() : WindowColor());
}

// On a non-integer, the caller gets an empty value and its field keeps the old number.
std::optional<std::int32_t> TFormSettings::ExitValue(QLineEdit* edit) {
  const auto v = vx::ParseInteger(edit->text().toStdString());
  if (!v) ShowErrorBox(QStringLiteral("'%1' is not a valid integer value").arg(edit->text()));
  return v;
}

void TFormSettings::Edit1KeyPress(char& key) {
  KeyPress(key, &TFormSettings::Edit1Exit);
}
void TFormSettings::Edit2KeyPress(char& key) {
  KeyPress(key, &TFormSettings::Edit2Exit);
}
void TFormSettings::Edit3KeyPress(char& key) {
  KeyPress(key, &TFormSettings::Edit3Exit);
}
void TFormSettings::Edit4KeyPress(char& key) {
  KeyPress(key, &TFormSettings::Edit4Exit);
}

void TFormSettings::Edit1Change() {
  Change(Edit1, MinPulseHeight);
}
void TFormSettings::Edit2Change() {
  Change(Edit2, MinPulseDuration);
}
void TFormSettings::Edit3Change() {
  Change(Edit3, MaxPulseDuration);
}
void TFormSettings::Edit4Change() {
  Change(Edit4, LPF_Hz);
}

// The text is rewritten from the stored field, so the edit shows exactly the value kept, and its
// colour returns to normal.
void TFormSettings::Edit1Exit() {
  const auto v = ExitValue(Edit1);
  if (!v) return;
  MinPulseHeight = *v;
  Edit1->setText(QString::number(MinPulseHeight));
  SetEditColor(Edit1, WindowColor());
}

void TFormSettings::Edit2Exit() {
  const auto v = ExitValue(Edit2);
  if (!v) return;
  MinPulseDuration = *v;
  Edit2->setText(QString::number(MinPulseDuration));
  SetEditColor(Edit2, WindowColor());
}

void TFormSettings::Edit3Exit() {
  const auto v = ExitValue(Edit3);
  if (!v) return;
  MaxPulseDuration = *v;
  Edit3->setText(QString::number(MaxPulseDuration));
  SetEditColor(Edit3, WindowColor());
}

void TFormSettings::Edit4Exit() {
  const auto v = ExitValue(Edit4);
  if (!v) return;
  LPF_Hz = static_cast<float>(*v);
  // The LPF value is written back with FloatToText rather than QString::number.
  Edit4->setText(QString::fromStdString(vx::FloatToText(LPF_Hz)));
  SetEditColor(Edit4, WindowColor());
}

void TFormSettings::FormDeactivate() {
  // A message box of this dialog (the conversion error) takes the activation
  // for a moment; the dialog stays up behind it.
  if (QApplication::activeModalWidget()) return;
  hide();
}

bool TFormSettings::event(QEvent* event) {
  // The deactivation is handled before the default processing, which still runs.
  if (event->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QWidget::event(event);
}

void TFormSettings::showEvent(QShowEvent* event) {
  // The dialog is centred on its parent each time it is shown.
  if (QWidget* owner = parentWidget())
    move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  QWidget::showEvent(event);
}
