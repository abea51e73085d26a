// The spectrum plot in the main window: the drawing at each buffer, the mouse
// selection with the live peak fit, the scale toggle, the cursor readout and
// the signal monitor views.
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "acquisition/TestSignal.h"
#include "ui/PaintBox.h"
#include "ui/Settings.h"
#include "ui/Unit1.h"

namespace {

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGrey = 0xff808080;
constexpr QRgb kLime = 0xff00ff00;
constexpr QRgb kBlue = 0xff0000ff;

const vx::PlotState& Plot() {
  return Form1->Plot;
}

int PlotMiddleY() {
  return static_cast<int>((Plot().PlotTop + Plot().PlotBottom) / 2);
}

// The client pixel column at about channel c.
int ColumnOf(double c) {
  return static_cast<int>(Plot().LeftMargin +
                          c * static_cast<double>(Plot().PlotRight - Plot().PlotLeft) / 1024.0);
}

void Press(Qt::MouseButton button, int x) {
  QTest::mousePress(Form1->PaintBox2, button, {}, QPoint(x, PlotMiddleY()));
}
void Move(int x) {
  QTest::mouseMove(Form1->PaintBox2, QPoint(x, PlotMiddleY()));
}
void Release(Qt::MouseButton button, int x) {
  QTest::mouseRelease(Form1->PaintBox2, button, {}, QPoint(x, PlotMiddleY()));
}
void Drag(int from, int to) {
  Press(Qt::LeftButton, from);
  Move((from + to) / 2);
  Move(to);
  Release(Qt::LeftButton, to);
}

std::pair<std::uint32_t, std::uint32_t> Selected() {
  return {SelectionBegin, SelectionEnd};
}

int CountColor(const QImage& image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color;
  }
  return n;
}

// The width of the axis title's ink in the rows above the plot frame, right
// of its left edge (nothing else is drawn there while not dragging).
int TitleInkWidth(const QImage& image) {
  const int left = static_cast<int>(Plot().PlotLeft);
  int right = left - 1;
  for (int y = 0; y < Plot().PlotTop - 2; ++y) {
    for (int x = left; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 160) right = std::max(right, x);
    }
  }
  return right - left + 1;
}

// The title's ink against the font's advance of `title`; side bearings may
// take a pixel or two off either end.
bool TitleIs(const QImage& image, const char* title) {
  const int advance = QFontMetrics(Form1->font()).horizontalAdvance(QString::fromLatin1(title));
  return std::abs(TitleInkWidth(image) - advance) <= 2;
}

// Buffers of the built-in test signal: a Cs-137-like spectrum.
class CesiumSource {
 public:
  std::vector<std::int16_t> Next() {
    std::vector<std::int16_t> frames = Silence();
    generator_.Fill(frames);
    return frames;
  }

 private:
  vx::TestSignalGenerator generator_{vx::TestSignalConfig::CesiumLike()};
};

QColor PanelColor(QFrame* panel) {
  return panel->palette().color(QPalette::Window);
}

const char* const kHint = "Left mouse rey - peak selection; right - toggle view";

}  // namespace

class SpectrumWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void plotDrawnAtEachBuffer() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(Form1->PaintBox2->Picture().isNull());
    QCOMPARE(Form1->Label11->toolTip(), QString::fromLatin1(kHint));
    QCOMPARE(Form1->PaintBox2->toolTip(), QString::fromLatin1(kHint));

    QVERIFY(f.Feed(Pulses(20, 500)));
    const QImage picture = Form1->PaintBox2->Picture();
    QCOMPARE(picture.size(), Form1->PaintBox2->size());
    QCOMPARE(Form1->PaintBox2->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(!Plot().DrawingBusy);
    // The scale runs to the 20 counts of channel 500; the margin is its label's width.
    QCOMPARE(Plot().LeftMargin, QFontMetrics(Form1->font()).horizontalAdvance("20") + 10);
    QCOMPARE(Plot().PlotLeft, Plot().LeftMargin);
    QCOMPARE(Plot().PlotRight,
             picture.width() - QFontMetrics(Form1->font()).horizontalAdvance("0") - 10);
    QCOMPARE(Plot().PlotTop, 20);
    QCOMPARE(Plot().PlotBottom, picture.height() - 20);
    QCOMPARE(picture.pixel(1, 1), kWhite);
    QCOMPARE(picture.pixel(Plot().PlotLeft, Plot().PlotTop), kBlack);
    QCOMPARE(picture.pixel(Plot().PlotRight - 1, Plot().PlotBottom - 1), kBlack);
    QVERIFY(CountColor(picture, kRed) > 0);
    QVERIFY(TitleIs(picture, "Counts"));

    // A new size shows at the next buffer.
    Form1->resize(1200, 600);
    QTRY_COMPARE(Form1->PaintBox2->size(), QSize(1156, 444));
    QCOMPARE(Form1->PaintBox2->Picture().size(), picture.size());
    QVERIFY(f.Feed(Silence()));
    QCOMPARE(Form1->PaintBox2->Picture().size(), QSize(1156, 444));
  }

  void dragEitherWayGivesTheSameSelection() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(20, 500)));
    const int a = ColumnOf(450);
    const int b = ColumnOf(550);

    Press(Qt::LeftButton, a);
    QVERIFY(SelectionDragging);
    Move(b);
    QVERIFY(SelectionDragging);
    Release(Qt::LeftButton, b);
    QVERIFY(!SelectionDragging);
    const auto forwards = Selected();
    QVERIFY(forwards.first + 90 < forwards.second);

    Drag(b, a);
    QVERIFY(!SelectionDragging);
    QCOMPARE(Selected(), forwards);
    QVERIFY(Form1->GroupBox5->isVisible());

    // The plot's edges are channels 0 and 1024.
    Drag(static_cast<int>(Plot().LeftMargin), static_cast<int>(Plot().PlotRight));
    QCOMPARE(Selected(), (std::pair<std::uint32_t, std::uint32_t>{0, 1024}));
  }

  void pressesBesideThePlot() {
    UiFixture f;
    QVERIFY(f.Start());
    // Before the first drawing the plot has no width: a press only starts a drag.
    Press(Qt::LeftButton, 300);
    QVERIFY(SelectionDragging);
    QCOMPARE(SelectionBegin, 0u);
    Release(Qt::LeftButton, 300);

    QVERIFY(f.Feed(Pulses(20, 500)));
    // Right of the plot: the last channel.
    Press(Qt::LeftButton, Form1->PaintBox2->width() - 2);
    QCOMPARE(SelectionBegin, 1024u);
    Release(Qt::LeftButton, Form1->PaintBox2->width() - 2);
    // Left of the plot: the begin stays, the drag starts all the same.
    Press(Qt::LeftButton, 2);
    QCOMPARE(SelectionBegin, 1024u);
    QVERIFY(SelectionDragging);
    // Only the left button ends it.
    Release(Qt::RightButton, 2);
    QVERIFY(SelectionDragging);
    Release(Qt::LeftButton, 2);
    QVERIFY(!SelectionDragging);
  }

  void tooSmallReleaseHidesThePeakGroup() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(20, 500)));
    Drag(ColumnOf(450), ColumnOf(550));
    QVERIFY(Form1->GroupBox5->isVisible());
    QVERIFY(f.Feed(Pulses(20, 500)));
    QVERIFY(!Form1->StatusBar1->currentMessage().isEmpty());

    const int x = ColumnOf(300);
    Drag(x, x + 1);
    QVERIFY(SelectionBegin + 2 >= SelectionEnd);
    QVERIFY(!Form1->GroupBox5->isVisible());
    QVERIFY(Form1->StatusBar1->currentMessage().isEmpty());
  }

  void rightButtonTogglesTheScaleAtTheNextBuffer() {
    UiFixture f;
    QVERIFY(f.Start());
    QFontMetrics metrics(Form1->font());
    for (int k = 0; k < 3; ++k) QVERIFY(f.Feed(Pulses(100, 500)));
    QCOMPARE(Form1->Button5->text(), QStringLiteral("Log"));
    QVERIFY(!Form1->Button5->isVisible());
    Drag(ColumnOf(450), ColumnOf(550));
    const auto selection = Selected();

    struct Step {
      const char* caption;
      const char* title;
      const char* maxLabel;  // the scale's maximum: 300 counts, or log10 of it
    };
    const Step steps[] = {{"Linear", "log10(Counts)", "2"}, {"Log", "Counts", "300"}};
    for (const Step& s : steps) {
      const qint64 before = Form1->PaintBox2->Picture().cacheKey();
      Press(Qt::RightButton, ColumnOf(700));
      Release(Qt::RightButton, ColumnOf(700));
      QCOMPARE(Form1->Button5->text(), QString::fromLatin1(s.caption));
      QCOMPARE(Selected(), selection);
      // Nothing is drawn by the mouse.
      QCOMPARE(Form1->PaintBox2->Picture().cacheKey(), before);
      QVERIFY(f.Feed(Silence()));
      const QImage picture = Form1->PaintBox2->Picture();
      QVERIFY(TitleIs(picture, s.title));
      QCOMPARE(Plot().LeftMargin, metrics.horizontalAdvance(QString::fromLatin1(s.maxLabel)) + 10);
    }
  }

  void cursorReadout_data() {
    QTest::addColumn<bool>("calibrated");
    QTest::addColumn<QString>("atLeftEdge");
    QTest::addColumn<QString>("atRightEdge");
    // Channel 0 and 1024; with 2 keV per channel from 0, half a channel in: 1 and 2049 keV.
    QTest::newRow("channels") << false << "Channel: 0"
                              << "Channel: 1024";
    QTest::newRow("energy") << true << "Energy: 1 keV"
                            << "Energy: 2049 keV";
  }

  void cursorReadout() {
    QFETCH(bool, calibrated);
    QFETCH(QString, atLeftEdge);
    QFETCH(QString, atRightEdge);
    UiFixture f;
    f.WriteFile(QStringLiteral("velantrix.ini"),
                calibrated ? "[Calibration]\nch1=0\nE1=0\nch2=100\nE2=200\nok=1\n" : "");
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Silence()));
    // No button is pressed: the readout follows the mouse all the same.
    Move(static_cast<int>(Plot().LeftMargin));
    QCOMPARE(Form1->Label21->text(), atLeftEdge);
    Move(static_cast<int>(Plot().PlotRight));
    QCOMPARE(Form1->Label21->text(), atRightEdge);
    // Left of the plot the readout keeps its text.
    Move(static_cast<int>(Plot().LeftMargin) - 3);
    QCOMPARE(Form1->Label21->text(), atRightEdge);
    QVERIFY(!SelectionDragging);
  }

  void dragOverAGeneratedPeakSeedsAndRefinesTheFit() {
    UiFixture f;
    QVERIFY(f.Start());
    CesiumSource source;
    for (int k = 0; k < 12; ++k) QVERIFY(f.Feed(source.Next()));
    QVERIFY(!Form1->GroupBox5->isVisible());
    const QString statusBefore = Form1->StatusBar1->currentMessage();

    Drag(ColumnOf(600), ColumnOf(750));
    QVERIFY(Form1->GroupBox5->isVisible());
    QVERIFY(Form1->Fit.Seeded());
    QCOMPARE(Form1->Fit.FitRangeBegin(), static_cast<std::int32_t>(SelectionBegin));
    QCOMPARE(Form1->Fit.FitRangeEnd(), static_cast<std::int32_t>(SelectionEnd));
    // The estimate's readout: the centre with three decimals.
    const QString seeded = Form1->Label11->text();
    QVERIFY2(seeded.startsWith(QStringLiteral("xi_2: ")), qPrintable(seeded));
    const QString centre = Form1->Label13->text();
    QVERIFY2(centre.startsWith(QStringLiteral("Center, [ch.]:  ")), qPrintable(centre));
    QCOMPARE(centre.section('.', -1).size(), 3);
    QVERIFY2(std::abs(centre.mid(16).toDouble() - 670.0) < 25.0, qPrintable(centre));
    QVERIFY(Form1->Label12->text().startsWith(QStringLiteral("FWHM, [%]:  ")));
    // Seeding reports nothing; the grading comes with the buffers.
    QCOMPARE(Form1->StatusBar1->currentMessage(), statusBefore);

    // One buffer refines once: a Gaussian on a line describes the counted
    // peak, so xi_2 lands near 1 (the lime lamp) and the window shows the
    // fit's own value.
    const QString fitted = QStringLiteral("In situ Least Squares Fit.");
    QVERIFY(f.Feed(source.Next()));
    const double xi2 = Form1->Fit.Result().xi_2;
    QVERIFY2(xi2 >= 0.666 && xi2 <= 1.5, qPrintable(QString::number(xi2)));
    QCOMPARE(Form1->Label11->text(), QString::asprintf("xi_2: %.3f", xi2));
    QCOMPARE(Form1->StatusBar1->currentMessage(), fitted);
    QCOMPARE(PanelColor(Form1->Panel1), QColor(0, 255, 0));
    // The centre now with two decimals, following the spectrum.
    for (int k = 0; k < 5; ++k) QVERIFY(f.Feed(source.Next()));
    const QString refined = Form1->Label13->text();
    QCOMPARE(refined.section('.', -1).size(), 2);
    QVERIFY2(std::abs(Form1->Fit.Parameters().PeakCentre - 670.0) < 25.0, qPrintable(refined));
    QCOMPARE(Form1->StatusBar1->currentMessage(), fitted);

    // The plot: the selection in grey under the fitted curve.
    const QImage picture = Form1->PaintBox2->Picture();
    QVERIFY(CountColor(picture, kGrey) > 0);
    QVERIFY(CountColor(picture, kLime) > 20);
  }

  void monitorViewsWhileTheDppDialogIsShown() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(20, 500)));
    const qint64 plotShown = Form1->PaintBox2->Picture().cacheKey();
    FormSettings->show();
    QVERIFY(QTest::qWaitForWindowActive(FormSettings));
    QVERIFY(f.Feed(Pulses(20, 500)));

    QCOMPARE(Form1->PaintBox2->Picture().cacheKey(), plotShown);
    const QImage input = Form1->PaintBox1->Picture();
    QCOMPARE(input.size(), Form1->PaintBox1->size());
    QVERIFY(CountColor(input, kBlack) > 0);
    QVERIFY(CountColor(input, kWhite) > 0);
    // The trace starts 21 pixels in, on the middle row while the input is silent.
    const int y1 = input.height() - 5;
    QCOMPARE(input.pixel(21, (y1 - 1) - (32768 * (y1 - 5 - 2)) / 65536), kBlack);

    const QImage refPulse = Form1->PaintBox3->Picture();
    QCOMPARE(refPulse.size(), Form1->PaintBox3->size());
    QCOMPARE(QColor(refPulse.pixel(0, 0)), Form1->palette().color(QPalette::Button));
    QVERIFY(CountColor(refPulse, kBlue) > 0);
    QVERIFY(CountColor(refPulse, kBlack) > 0);  // the front window with its crosses
    const auto scaled = std::span(Form1->RefPulseScaled).first(200);
    QCOMPARE(*std::max_element(scaled.begin(), scaled.end()), 1.0f);
    QCOMPARE(*std::min_element(scaled.begin(), scaled.end()), 0.0f);

    FormSettings->hide();
    QVERIFY(f.Feed(Pulses(20, 500)));
    QVERIFY(Form1->PaintBox2->Picture().cacheKey() != plotShown);
  }
};

VX_UI_TEST_MAIN(SpectrumWindowTest)
#include "SpectrumWindowTest.moc"
