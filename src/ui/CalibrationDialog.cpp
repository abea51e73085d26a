/*
 * Builds the two-point energy calibration dialog and keeps its summary current. Every edit of the
 * four number fields, and every toggle of Ok, reruns UpdateLine, which parses the fields through
 * Draft and shows CheckCalibration's line and warnings. Fields show values with a decimal comma
 * and accept a comma or a point when read. The fit buttons use the fit_ callback both to label
 * themselves and to copy a centre into their channel field. A combo pick copies an isotope line's
 * energy into its row's energy field.
 */
#include "ui/CalibrationDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/CalibrationLine.h"
#include "dpp/KeyFilters.h"
#include "io/TextConvert.h"
#include "ui/EditEvents.h"
#include "ui/FormControls.h"

namespace {

constexpr char kEscape = 27;

// The numeric edits of the windows show and take a decimal comma: their key
// filter turns a typed point into one.
QString FieldText(double value, int decimals = -1) {
  // For example, 1234.56789 with no decimals given becomes "1234.568" and is shown as "1234,568";
  // 12.5 with two decimals is shown as "12,50".
  QString text = decimals < 0 ? QString::number(value, 'g', 7)  // a float's digits
                              : QString::number(value, 'f', decimals);
  return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A pasted point is taken as well as the comma the key filter types.
std::optional<float> FieldValue(const QLineEdit* edit) {
  const std::string text = edit->text().toStdString();
  // Comma first, then point, so both "1,5" and "1.5" read as 1.5.
  std::optional<double> v = vx::ParseFloat(text, ',');
  if (!v) v = vx::ParseFloat(text, '.');
  // Values beyond float range are refused rather than cast to an infinity; any refused field makes
  // Draft empty.
  if (!v || std::abs(*v) > 3.4e38) return std::nullopt;
  return static_cast<float>(*v);
}

QLineEdit* MakeField(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setFixedWidth(90);
  return edit;
}

}  // namespace

CalibrationDialog::CalibrationDialog(std::vector<vx::IsotopeLine> lines, CurrentCalibration current,
                                     ApplyCalibration apply, CurrentFit fit, QWidget* parent)
    : QDialog(parent),
      lines_(std::move(lines)),
      current_(std::move(current)),
      apply_(std::move(apply)),
      fit_(std::move(fit)) {
  setWindowTitle(QStringLiteral("Energy calibration"));
  setFont(FormFont());
  setModal(false);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Channel"), this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Energy, [keV]"), this), 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Isotope line"), this), 0, 4);
  auto row = [&](int r, const QString& name, QLineEdit*& channel, QPushButton*& useFit,
                 QLineEdit*& energy, QComboBox*& line) {
    grid->addWidget(new QLabel(name, this), r, 0);
    channel = MakeField(this);
    useFit = new QPushButton(this);
    useFit->setAutoDefault(false);  // Enter applies even from here
    energy = MakeField(this);
    line = new QComboBox(this);
    line->setPlaceholderText(QStringLiteral("Pick a line"));
    for (const vx::IsotopeLine& l : lines_) line->addItem(QString::fromStdString(l.Text));
    line->setCurrentIndex(-1);
    grid->addWidget(channel, r, 1);
    grid->addWidget(useFit, r, 2);
    grid->addWidget(energy, r, 3);
    grid->addWidget(line, r, 4);
    // The lambda copies the pointer just created, so each row's button fills its own channel
    // field.
    connect(useFit, &QPushButton::clicked, this, [this, channel] { TakeFit(channel); });
    connect(line, &QComboBox::activated, this,
            [this, line, energy](int index) { PickLine(line, energy, index); });
    for (QLineEdit* edit : {channel, energy}) {
      // Enter applies and Escape cancels from any field; the exit handler does nothing.
      EditEvents::Install(
          edit, [this](char& key) { KeyPress(key); }, [] {});
      connect(edit, &QLineEdit::textChanged, this, &CalibrationDialog::UpdateLine);
    }
  };
  row(1, QStringLiteral("Point 1"), Channel1, UseFit1, Energy1, Line1);
  row(2, QStringLiteral("Point 2"), Channel2, UseFit2, Energy2, Line2);

  InForce = new QCheckBox(QStringLiteral("Ok"), this);
  InForce->setToolTip(
      QStringLiteral("In force: the readouts, the cursor, the fit and the activity window use it"));
  // InForce is part of the draft that CheckCalibration judges.
  connect(InForce, &QCheckBox::toggled, this, &CalibrationDialog::UpdateLine);
  LineText = new QLabel(this);
  WarningText = new QLabel(this);
  WarningText->setWordWrap(true);
  QPalette warning = WarningText->palette();
  warning.setColor(QPalette::WindowText, QColor(192, 0, 0));
  WarningText->setPalette(warning);

  ApplyButton = new QPushButton(QStringLiteral("Apply"), this);
  ApplyButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  connect(ApplyButton, &QPushButton::clicked, this, &CalibrationDialog::Apply);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ApplyButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(InForce);
  layout->addWidget(LineText);
  layout->addWidget(WarningText);
  layout->addLayout(buttons);

  // Row by row, left to right, then the flag and the buttons.
  QWidget* order[] = {Channel1, UseFit1, Energy1, Line1,       Channel2,    UseFit2,
                      Energy2,  Line2,   InForce, ApplyButton, CancelButton};
  // Eleven widgets give ten pairwise calls, which chain the focus in the listed order.
  for (std::size_t k = 1; k < std::size(order); ++k) setTabOrder(order[k - 1], order[k]);

  // Labels the fit buttons before the first Open; with no fit they read "(no fit)" and are
  // disabled.
  RefreshFit();
}

void CalibrationDialog::Open() {
  // Reloaded on every Open, which discards edits left from a cancelled session.
  Load(current_());
  RefreshFit();
  show();
  raise();
  activateWindow();
  Channel1->setFocus();
}

void CalibrationDialog::Load(const vx::Calibration& c) {
  Channel1->setText(FieldText(c.ch1));
  Energy1->setText(FieldText(c.E1));
  Channel2->setText(FieldText(c.ch2));
  Energy2->setText(FieldText(c.E2));
  Line1->setCurrentIndex(-1);
  Line2->setCurrentIndex(-1);
  InForce->setChecked(c.InForce);
  // setText emits textChanged only when the text differs, so this explicit call is what guarantees
  // the labels match the loaded values.
  UpdateLine();
}

void CalibrationDialog::RefreshFit() {
  const std::optional<FittedCentre> fit = fit_ ? fit_() : std::nullopt;
  // For example, a centre of 512.3 with an uncertainty of 0.5 reads "Use fitted centre 512.30 ±
  // 0.50".
  const QString text = fit ? QStringLiteral("Use fitted centre %1 %2 %3")
                                 .arg(fit->Centre, 0, 'f', 2)
                                 .arg(QChar(0x00B1))
                                 .arg(fit->Uncertainty, 0, 'f', 2)
                           : QStringLiteral("Use fitted centre (no fit)");
  for (QPushButton* b : {UseFit1, UseFit2}) {
    b->setText(text);
    b->setEnabled(fit.has_value());
  }
}

std::optional<vx::Calibration> CalibrationDialog::Draft() const {
  const auto ch1 = FieldValue(Channel1);
  const auto e1 = FieldValue(Energy1);
  const auto ch2 = FieldValue(Channel2);
  const auto e2 = FieldValue(Energy2);
  if (!ch1 || !e1 || !ch2 || !e2) return std::nullopt;
  return vx::Calibration{*ch1, *e1, *ch2, *e2, InForce->isChecked()};
}

void CalibrationDialog::UpdateLine() {
  const std::optional<vx::Calibration> draft = Draft();
  if (!draft) {
    LineText->setText(QStringLiteral("No line."));
    WarningText->setText(QStringLiteral("Type a number into each of the four fields."));
    return;
  }
  const vx::CalibrationCheck check = vx::CheckCalibration(*draft);
  LineText->setText(QString::fromStdString(check.LineText));
  QStringList warnings;
  for (const std::string& w : check.WarningTexts) warnings << QString::fromStdString(w);
  WarningText->setText(warnings.join(QLatin1Char('\n')));
}

void CalibrationDialog::Apply() {
  const std::optional<vx::Calibration> draft = Draft();
  if (!draft) {
    UpdateLine();
    return;
  }
  // The warnings that UpdateLine shows do not stop this: any four numbers are applied.
  if (apply_) apply_(*draft);
  accept();
}

void CalibrationDialog::TakeFit(QLineEdit* channel) {
  // The fit is asked for again at the click, so a fit gone since the last buffer leaves the field
  // untouched and disables both buttons.
  const std::optional<FittedCentre> fit = fit_ ? fit_() : std::nullopt;
  RefreshFit();
  if (!fit) return;
  channel->setText(FieldText(fit->Centre, 2));
}

void CalibrationDialog::PickLine(QComboBox* combo, QLineEdit* energy, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return;
  energy->setText(FieldText(lines_[static_cast<std::size_t>(index)].Energy));
  combo->setCurrentIndex(index);
}

void CalibrationDialog::KeyPress(char& key) {
  if (key == EditEvents::kEnter) {
    // Code 0 makes EditEvents swallow the key, so the edit does not also handle it.
    key = 0;
    Apply();
    return;
  }
  if (key == kEscape) {
    key = 0;
    reject();
    return;
  }
  key = vx::DecimalKeyFilter(key);
}
