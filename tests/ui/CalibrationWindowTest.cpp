// The energy calibration in the window: the dialog with fitted peaks of a
// generated two-line signal, Cancel, the energy axis and the isotope markers.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <vector>

#include "UiTestSupport.h"
#include "acquisition/TestSignal.h"
#include "common/Constants.h"
#include "io/IniFile.h"
#include "io/SettingsFile.h"
#include "io/ViewSettings.h"
#include "ui/CalibrationControl.h"
#include "ui/CalibrationDialog.h"
#include "ui/IsotopeLinesDialog.h"
#include "ui/PaintBox.h"
#include "ui/Unit1.h"

namespace {

constexpr QRgb kMarker = 0xff800080;

const vx::PlotState& Plot() {
  return Form1->Plot;
}

CalibrationControl& Control() {
  return *Form1->EnergyCalibration;
}

CalibrationDialog& Dialog() {
  return *Control().Dialog;
}

int ColumnOf(double c) {
  return static_cast<int>(Plot().LeftMargin +
                          c * static_cast<double>(Plot().PlotRight - Plot().PlotLeft) / 1024.0);
}

void Drag(int from, int to) {
  const int y = static_cast<int>((Plot().PlotTop + Plot().PlotBottom) / 2);
  QTest::mousePress(Form1->PaintBox2, Qt::LeftButton, {}, QPoint(from, y));
  QTest::mouseMove(Form1->PaintBox2, QPoint(to, y));
  QTest::mouseRelease(Form1->PaintBox2, Qt::LeftButton, {}, QPoint(to, y));
}

void Type(QLineEdit* edit, const char* keys) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, keys);
}

double FieldNumber(const QLineEdit* edit) {
  return QString(edit->text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

void PickLine(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  QVERIFY2(index >= 0, qPrintable(text));
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// On its box: the check box is as wide as the dialog, its middle is empty.
void ClickCheckBox(QCheckBox* box) {
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

std::uint64_t SpectrumSum() {
  const std::uint32_t* h = Form1->Cycle.measurement.SpectrumHistogram();
  return std::accumulate(h, h + vx::kSpectrumChannels, std::uint64_t{0});
}

// Any dark ink (text) inside the rectangle of the plot's picture.
bool InkIn(const QImage& image, int left, int top, int right, int bottom) {
  for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y) {
    for (int x = std::max(left, 0); x <= std::min(right, image.width() - 1); ++x) {
      if (qGray(image.pixel(x, y)) < 120) return true;
    }
  }
  return false;
}

// Ink under the frame, in the columns of a label of `text` centred on x.
bool LabelBelowFrameAt(const QImage& image, int x, const char* text) {
  const int w = QFontMetrics(Form1->font()).horizontalAdvance(QString::fromLatin1(text));
  return InkIn(image, x - w / 2 + 1, static_cast<int>(Plot().PlotBottom) + 2, x + w / 2 - 1,
               image.height() - 1);
}

// Generated detector signal with two well separated lines and nothing else:
// 356 and 662 sample steps, so channels 356 and 662 at gain shift 0.
class TwoLineSource {
 public:
  TwoLineSource() : generator_(Config()) {}
  std::vector<std::int16_t> Next() {
    std::vector<std::int16_t> frames = Silence();
    generator_.Fill(frames);
    return frames;
  }

 private:
  static vx::TestSignalConfig Config() {
    vx::TestSignalConfig c;
    c.rate = 2000.0;
    c.lines = {{356.0, 1.0, 6.0}, {662.0, 1.0, 5.0}};
    c.seed = 7;
    return c;
  }
  vx::TestSignalGenerator generator_;
};

const QByteArray kIsotopes =
    "# test list\nAm-241 59.54 keV\nBa-133 356.01 keV\nCs-137 661.66 keV\n"
    "Th-232 238.63 583.19 2614.51 keV\n";

}  // namespace

class CalibrationWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void calibrateFromTwoFittedPeaks() {
    UiFixture f;
    f.WriteFile(QStringLiteral("isotopes.ini"), kIsotopes);
    QVERIFY(f.Start());
    QCOMPARE(Control().CalibrationAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QVERIFY(Form1->Clear1->actions().contains(Control().CalibrationAction));
    TwoLineSource source;
    for (int k = 0; k < 8; ++k) QVERIFY(f.Feed(source.Next()));

    Control().CalibrationAction->trigger();
    QVERIFY(Dialog().isVisible());
    QVERIFY(!Dialog().UseFit1->isEnabled());  // no fit yet
    QCOMPARE(Dialog().Line1->findText(QStringLiteral("Th-232 583.19 keV")) >= 0, true);

    // Point 1: the fitted centre of the lower line, its energy from the list.
    Drag(ColumnOf(320), ColumnOf(392));
    QVERIFY(!Dialog().UseFit1->isEnabled());  // seeded, not refined yet
    QVERIFY(f.Feed(source.Next()));
    QVERIFY(Dialog().UseFit1->isEnabled());
    const QString fitText = Dialog().UseFit1->text();
    QVERIFY2(fitText.contains(QChar(0x00B1)), qPrintable(fitText));
    QTest::mouseClick(Dialog().UseFit1, Qt::LeftButton);
    QVERIFY2(std::abs(FieldNumber(Dialog().Channel1) - 356.0) < 25.0,
             qPrintable(Dialog().Channel1->text()));
    QCOMPARE(Dialog().Channel1->text(),
             QString::number(Form1->Fit.Result().parameters.PeakCentre, 'f', 2)
                 .replace(QLatin1Char('.'), QLatin1Char(',')));
    PickLine(Dialog().Line1, QStringLiteral("Ba-133 356.01 keV"));
    QCOMPARE(Dialog().Energy1->text(), QStringLiteral("356,01"));

    // Point 2: the upper line, its energy typed (a point types a comma).
    Drag(ColumnOf(600), ColumnOf(725));
    QVERIFY(f.Feed(source.Next()));
    // A narrower selection over the same peak: the result standing is the
    // previous fit's until this one has been refined.
    Drag(ColumnOf(630), ColumnOf(720));
    QVERIFY(!Dialog().UseFit2->isEnabled());
    QVERIFY(f.Feed(source.Next()));
    QVERIFY(Dialog().UseFit2->isEnabled());
    QTest::mouseClick(Dialog().UseFit2, Qt::LeftButton);
    // The detector's heights of this pulse shape read a little high; the
    // calibration is what takes care of that.
    QVERIFY2(std::abs(FieldNumber(Dialog().Channel2) - 662.0) < 25.0,
             qPrintable(Dialog().Channel2->text()));
    QCOMPARE(Dialog().Channel2->text(),
             QString::number(Form1->Fit.Result().parameters.PeakCentre, 'f', 2)
                 .replace(QLatin1Char('.'), QLatin1Char(',')));
    Type(Dialog().Energy2, "661.6x6");
    QCOMPARE(Dialog().Energy2->text(), QStringLiteral("661,66"));
    QVERIFY(Dialog().WarningText->text().isEmpty());
    const double slope =
        (661.66 - 356.01) / (FieldNumber(Dialog().Channel2) - FieldNumber(Dialog().Channel1));
    QVERIFY2(Dialog().LineText->text().startsWith(QString::number(slope, 'f', 5) +
                                                  QStringLiteral(" keV per channel, offset ")),
             qPrintable(Dialog().LineText->text()));

    // Nothing is in force before Apply.
    QVERIFY(!Form1->CheckBox5->isChecked());
    QCOMPARE(Form1->Label22->text(), QStringLiteral("Energy, [keV]:   not calibrated"));
    QVERIFY(Form1->Cycle.measurement.counters.TotalPulses > 0);
    const std::uint64_t counted = SpectrumSum();

    ClickCheckBox(Dialog().InForce);
    QTest::keyClick(Dialog().Energy2, Qt::Key_Return);  // Enter applies
    QVERIFY(!Dialog().isVisible());

    const vx::Calibration c = Form1->Cycle.calibration;
    QVERIFY(Form1->CheckBox5->isChecked());
    QVERIFY(c.InForce);
    QCOMPARE(c.E1, 356.01f);
    QCOMPARE(c.E2, 661.66f);
    QCOMPARE(c.ch1, static_cast<float>(FieldNumber(Dialog().Channel1)));
    QCOMPARE(c.ch2, static_cast<float>(FieldNumber(Dialog().Channel2)));
    // The readouts change at once, without waiting for a buffer: the standing
    // fit is the upper line, whose energy is point 2's.
    const QString energy = Form1->Label22->text();
    QVERIFY2(energy.startsWith(QStringLiteral("Energy, [keV]:  ")), qPrintable(energy));
    QVERIFY2(std::abs(energy.mid(16).toDouble() - 661.66) < 0.1, qPrintable(energy));
    QVERIFY(Form1->GroupBox4->isVisible());
    QTest::mouseMove(Form1->PaintBox2,
                     QPoint(ColumnOf(500), static_cast<int>(Plot().PlotTop + 50)));
    QVERIFY2(Form1->Label21->text().startsWith(QStringLiteral("Energy: ")),
             qPrintable(Form1->Label21->text()));
    // The activity measurement restarts; the spectrum stays.
    QCOMPARE(Form1->Cycle.measurement.counters.TotalPulses, 0u);
    QCOMPARE(Form1->Cycle.measurement.counters.TotalTime, 0.0f);
    QCOMPARE(Form1->Cycle.measurement.counters.WindowCounts, 0.0f);
    QCOMPARE(SpectrumSum(), counted);
    // The keys are on disk at once.
    const vx::StoredSettings stored =
        vx::ReadSettings(vx::IniFile::Load(f.SettingsFile().toStdString()));
    QCOMPARE(stored.ch1, c.ch1);
    QCOMPARE(stored.E2, c.E2);
    QVERIFY(stored.ok);
  }

  void cancelAndEscChangeNothing() {
    UiFixture f;
    const QByteArray settings =
        "; kept\n[Calibration]\nch1=100\nE1=100\nch2=600\nE2=600\nok=1\n[Other]\nx=1\n";
    f.WriteFile(QStringLiteral("velantrix.ini"), settings);
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(20, 3000)));
    const std::uint32_t pulses = Form1->Cycle.measurement.counters.TotalPulses;
    QVERIFY(pulses > 0);

    for (bool escape : {true, false}) {
      Control().CalibrationAction->trigger();
      QVERIFY(QTest::qWaitForWindowActive(&Dialog()));
      // The fields show the calibration in force, whatever was typed before.
      QCOMPARE(Dialog().Channel1->text(), QStringLiteral("100"));
      QCOMPARE(Dialog().Energy2->text(), QStringLiteral("600"));
      QVERIFY(Dialog().InForce->isChecked());
      Type(Dialog().Channel1, "250");
      Type(Dialog().Energy1, "5");
      ClickCheckBox(Dialog().InForce);
      QVERIFY(!Dialog().InForce->isChecked());
      if (escape) {
        QTest::keyClick(Dialog().Energy1, Qt::Key_Escape);
      } else {
        QTest::mouseClick(Dialog().CancelButton, Qt::LeftButton);
      }
      QVERIFY(!Dialog().isVisible());
      const vx::Calibration c = Form1->Cycle.calibration;
      QCOMPARE(c.ch1, 100.0f);
      QCOMPARE(c.E1, 100.0f);
      QVERIFY(Form1->CheckBox5->isChecked());
      QCOMPARE(Form1->Cycle.measurement.counters.TotalPulses, pulses);
      QCOMPARE(ReadBytes(f.SettingsFile()), settings);
    }
  }

  void keyboardOfTheDialog() {
    UiFixture f;
    QVERIFY(f.Start());
    Control().CalibrationAction->trigger();
    QVERIFY(QTest::qWaitForWindowActive(&Dialog()));
    // The same characters as the other numeric edits: digits, a comma for a point.
    Type(Dialog().Channel2, "1a2.5-e");
    QCOMPARE(Dialog().Channel2->text(), QStringLiteral("12,5"));
    // Tab follows the layout, row by row; the fit buttons are disabled without a fit.
    Dialog().Channel1->setFocus();
    QList<QWidget*> order;
    for (int k = 0; k < 8; ++k) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget();
    }
    const QList<QWidget*> expected{Dialog().Energy1,     Dialog().Line1,       Dialog().Channel2,
                                   Dialog().Energy2,     Dialog().Line2,       Dialog().InForce,
                                   Dialog().ApplyButton, Dialog().CancelButton};
    QCOMPARE(order, expected);
    // Points less than one channel and 1 keV apart: both warnings, and Apply
    // still puts them in force (the readers then skip the conversions).
    Type(Dialog().Channel1, "100");
    Type(Dialog().Channel2, "100.5");
    Type(Dialog().Energy1, "10");
    Type(Dialog().Energy2, "10.5");
    const QString warnings = Dialog().WarningText->text();
    QVERIFY2(warnings.contains(QStringLiteral("one channel")) &&
                 warnings.contains(QStringLiteral("1 keV")),
             qPrintable(warnings));
    Type(Dialog().Energy2, "");
    QVERIFY(!Dialog().Draft().has_value());
    QTest::mouseClick(Dialog().ApplyButton, Qt::LeftButton);
    QVERIFY(Dialog().isVisible());  // nothing applied with an empty field
    QCOMPARE(Form1->Cycle.calibration.ch2, 0.0f);
  }

  void energyAxisLabelsWhereTheCalibrationSays() {
    UiFixture f;
    // 2 keV per channel, offset -200 keV.
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "[Calibration]\nch1=100\nE1=0\nch2=600\nE2=1000\nok=1\n");
    QVERIFY(f.Start());
    QVERIFY(!Control().EnergyAxisAction->isChecked());  // channels by default
    QVERIFY(Control().ViewMenu->actions().contains(Control().EnergyAxisAction));
    QVERIFY(f.Feed(Pulses(20, 3000)));
    QImage picture = Form1->PaintBox2->Picture();
    QVERIFY(LabelBelowFrameAt(picture, ColumnOf(128), "128"));

    Control().EnergyAxisAction->trigger();
    QVERIFY(vx::ReadViewSettings(vx::IniFile::Load(f.SettingsFile().toStdString())).EnergyAxis);
    QVERIFY(f.Feed(Pulses(20, 3000)));
    picture = Form1->PaintBox2->Picture();
    // 600 keV is channel 400, 1000 keV channel 600; channel 128 (56 keV) has no label now.
    QVERIFY(LabelBelowFrameAt(picture, ColumnOf(400), "600"));
    QVERIFY(LabelBelowFrameAt(picture, ColumnOf(600), "1000"));
    QVERIFY(!LabelBelowFrameAt(picture, ColumnOf(128), "128"));
    QVERIFY(!LabelBelowFrameAt(picture, ColumnOf(256), "256"));
    const int titleWidth =
        QFontMetrics(Form1->font()).horizontalAdvance(QStringLiteral("Energy, [keV]"));
    QVERIFY(InkIn(picture, static_cast<int>(Plot().PlotRight) - titleWidth,
                  static_cast<int>(Plot().PlotBottom) + 2, static_cast<int>(Plot().PlotRight),
                  picture.height() - 1));

    // Without the calibration in force the axis is in channels again.
    Form1->CheckBox5->setChecked(false);
    QVERIFY(f.Feed(Pulses(20, 3000)));
    picture = Form1->PaintBox2->Picture();
    QVERIFY(LabelBelowFrameAt(picture, ColumnOf(128), "128"));
    QVERIFY(!LabelBelowFrameAt(picture, ColumnOf(400), "600"));
  }

  void isotopeMarkerSitsAtItsChannel() {
    UiFixture f;
    f.WriteFile(QStringLiteral("isotopes.ini"), kIsotopes);
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "[Calibration]\nch1=100\nE1=100\nch2=600\nE2=600\nok=1\n");
    QVERIFY(f.Start());
    Control().IsotopeLinesAction->trigger();
    IsotopeLinesDialog& lines = *Control().LinesDialog;
    QVERIFY(lines.isVisible());
    QCOMPARE(lines.List->count(), 4);
    QListWidgetItem* cesium = lines.List->item(2);
    QVERIFY(cesium->text().startsWith(QStringLiteral("Cs-137")));
    cesium->setCheckState(Qt::Checked);
    QTest::mouseClick(lines.OkButton, Qt::LeftButton);
    QCOMPARE(Control().TickedNuclides, QStringList{QStringLiteral("Cs-137")});
    QCOMPARE(vx::ReadViewSettings(vx::IniFile::Load(f.SettingsFile().toStdString())).IsotopeLines,
             std::vector<std::string>{"Cs-137"});

    QVERIFY(f.Feed(Silence()));
    QImage picture = Form1->PaintBox2->Picture();
    const int x = static_cast<int>(
        Plot().PlotLeft +
        std::trunc(661.66 * static_cast<double>(Plot().PlotRight - Plot().PlotLeft) / 1024.0));
    int inColumn = 0, elsewhere = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int cx = 0; cx < picture.width(); ++cx) {
        if (picture.pixel(cx, y) != kMarker) continue;
        (cx == x ? inColumn : elsewhere)++;
      }
    }
    QVERIFY2(inColumn > static_cast<int>(Plot().PlotBottom - Plot().PlotTop) - 10,
             qPrintable(QString::number(inColumn)));
    QCOMPARE(elsewhere, 0);
    // The name at the top, right of the line.
    QVERIFY(InkIn(picture, x + 2, static_cast<int>(Plot().PlotTop) + 2, x + 30,
                  static_cast<int>(Plot().PlotTop) + 14));

    // Hidden while the calibration is not in force.
    Form1->CheckBox5->setChecked(false);
    QVERIFY(f.Feed(Silence()));
    picture = Form1->PaintBox2->Picture();
    for (int y = 0; y < picture.height(); ++y) {
      for (int cx = 0; cx < picture.width(); ++cx) QVERIFY(picture.pixel(cx, y) != kMarker);
    }
  }
};

VX_UI_TEST_MAIN(CalibrationWindowTest)
#include "CalibrationWindowTest.moc"
