// The spectrum files in the window: save, reference overlay with its
// comparison, picture, Mossbauer spectrum, the save at close, and the
// spectrum clock behind the saved times.
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QStatusBar>

#include "UiTestSupport.h"
#include "common/Constants.h"
#include "display/ReferenceOverlay.h"
#include "io/SpectrumFile.h"
#include "ui/SpectrumFiles.h"
#include "ui/Unit1.h"

namespace {

// The path goes through QFile::encodeName so the reader gets it in the file system's encoding.
vx::GammaSpectrum Load(const QString& path) {
  return vx::LoadSpectrumFile(QFile::encodeName(path).toStdString());
}

// Copies the window's live histogram, widened to 64 bits, to compare with a loaded spectrum's
// counts.
std::vector<std::uint64_t> Histogram() {
  const std::uint32_t* h = Form1->Cycle.measurement.SpectrumHistogram();
  return std::vector<std::uint64_t>(h, h + vx::kSpectrumChannels);
}

// Answers the save dialog with `name` and the filter whose text contains `filter`.
void Answer(const QString& name, const QString& filter) {
  // Replaces the save dialog: it picks the last filter whose text contains `filter` and returns
  // `name` unchanged. The save itself adds the extension of the chosen filter, so "run-spe" with
  // the SPE filter becomes "run-spe.spe".
  Form1->Files->ChooseSaveName = [=](const QString&, const QString& filters, QString* selected) {
    for (const QString& f : filters.split(QStringLiteral(";;")))
      if (f.contains(filter)) *selected = f;
    return name;
  };
}

// The real spectra lie beside the source tree; the test that uses them is skipped when the folder
// is absent.
QString RealSpectra() {
  return QStringLiteral(VELANTRIX_SOURCE_DIR "/../shared/real-spectra");
}

}  // namespace

class SpectrumFilesTest : public QObject {
  Q_OBJECT

 private slots:
  // The calibration maps channel 100 to 200 keV and 400 to 800 keV, a slope of (800 − 200) / (400
  // − 100) = 2 keV per channel and an offset of 200 − 100 × 2 = 0, hence the coefficients {0, 2}.
  // Each fed buffer adds one second, so three buffers give a real time of 3.0.
  void savesInEachFormatWithExtensionQuestionAndFailure() {
    UiFixture f;
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "[Calibration]\nch1=100\nE1=200\nch2=400\nE2=800\nok=1\n");
    QVERIFY(f.Start());
    for (int k = 0; k < 3; ++k) QVERIFY(f.Feed(Pulses(50, 300)));
    QVERIFY(Form1->Files->CurrentSpectrum().TotalCounts() > 0);
    QCOMPARE(Form1->Files->SaveSpectrumAction->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    const std::pair<const char*, const char*> formats[] = {
        {"N42", "n42"}, {"SPE", "spe"}, {"CSV", "csv"}, {"NPES", "json"}};
    // Each format is saved under a bare name and must come back with the extension of its filter
    // and the same counts as the window.
    for (const auto& [filter, extension] : formats) {
      const QString bare = f.File(QStringLiteral("run-%1").arg(QLatin1String(extension)));
      const QString name = bare + QLatin1Char('.') + QLatin1String(extension);
      Answer(bare, QLatin1String(filter));
      Form1->Files->SaveSpectrum();
      QVERIFY2(QFileInfo::exists(name), qPrintable(name));
      QCOMPARE(Form1->StatusBar1->currentMessage(),
               QString::fromUtf8("Файл %1 сохранён").arg(name));
      const vx::GammaSpectrum s = Load(name);
      QCOMPARE(s.counts, Histogram());
      // E = 200 + (c - 100) * 2 keV; the CSV's energies give it back to their six decimals.
      QVERIFY(std::abs(s.EnergyAt(100) - 200.0) < 1e-6 &&
              std::abs(s.EnergyAt(1024) - 2048.0) < 1e-6);
      // For CSV only the energies checked above are compared; coefficients and real time are
      // checked for the other formats.
      if (QLatin1String(extension) != QLatin1String("csv")) {
        QCOMPARE(s.energyCoefficients, (std::vector<double>{0, 2}));
        QCOMPARE(s.realTime, 3.0);
      }
    }
    // An existing file: the question decides.
    const QString name = f.File(QStringLiteral("run-spe.spe"));
    const QByteArray before = ReadBytes(name);
    // A fourth buffer: a kept file still has the old bytes, while a replaced one shows a real time
    // of 4.0.
    QVERIFY(f.Feed(Pulses(50, 300)));
    QString asked;
    // Declining the question must leave the existing file as it was.
    Form1->Files->Confirm = [&](const QString& q) {
      asked = q;
      return false;
    };
    Answer(name, QStringLiteral("SPE"));
    Form1->Files->SaveSpectrum();
    QCOMPARE(asked, name + QStringLiteral(" already exists. Replace it?"));
    QCOMPARE(ReadBytes(name), before);
    Form1->Files->Confirm = [](const QString&) { return true; };
    Form1->Files->SaveSpectrum();
    QCOMPARE(Load(name).realTime, 4.0);
    QVERIFY(f.messages.empty());
    // A failing write: the error box names the file; nothing is reported saved.
    const QString bad = f.File(QStringLiteral("no/such/dir/x.n42"));
    Answer(bad, QStringLiteral("N42"));
    Form1->Files->SaveSpectrum();
    QCOMPARE(f.messages.size(), std::size_t{1});
    QCOMPARE(f.messages[0].second, QStringLiteral("Error write file") + bad);
    QVERIFY(!Form1->StatusBar1->currentMessage().contains(bad));
  }

  // The reference is saved after 2 s and the measurement goes on to 4 s, so the reference is
  // scaled by 4 / 2 = 2, which the legend shows as "x 2".
  void referenceIsDrawnScaledAndComparedThenRemoved() {
    UiFixture f;
    QVERIFY(f.Start());
    for (int k = 0; k < 2; ++k) QVERIFY(f.Feed(Pulses(40, 300)));
    Answer(f.File(QStringLiteral("bg.n42")), QStringLiteral("N42"));
    Form1->Files->SaveSpectrum();
    const std::vector<std::uint64_t> reference = Histogram();
    // Two more seconds: the reference (2 s) is scaled by 4 s / 2 s.
    for (int k = 0; k < 2; ++k) QVERIFY(f.Feed(Pulses(40, 300)));
    QVERIFY(Form1->Files->OpenReferenceFile(f.File(QStringLiteral("bg.n42"))));
    QVERIFY(Form1->Files->RemoveReferenceAction->isEnabled());
    std::vector<std::string> legend = Form1->Files->LegendLines();
    QCOMPARE(legend.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(legend[0]), QStringLiteral("Reference: bg.n42, 2 s, x 2"));
    // A selection over channels 0 to 1023 adds a second legend line comparing the gross counts
    // with the scaled reference; the reference's sum is therefore doubled and shown with one
    // decimal.
    SelectionBegin = 0;
    SelectionEnd = 1023;
    legend = Form1->Files->LegendLines();
    QCOMPARE(legend.size(), std::size_t{2});
    std::uint64_t gross = 0, ref = 0;
    for (std::size_t c = 0; c < 1024; ++c) {
      gross += Histogram()[c];
      ref += reference[c];
    }
    QVERIFY(gross > 0);
    const QString expected = QStringLiteral("Gross %1 ").arg(gross);
    QVERIFY2(QString::fromStdString(legend[1]).startsWith(expected), legend[1].c_str());
    QVERIFY2(
        QString::fromStdString(legend[1]).contains(QStringLiteral("Reference %1.0 ").arg(2 * ref)),
        legend[1].c_str());
    // Drawn at the next buffer in the reference colour.
    QVERIFY(f.Feed(Silence()));
    bool found = false;
    // The reference is drawn if any pixel of the plot has exactly the reference colour.
    const QRgb teal = qRgb(vx::kReferenceColor.r, vx::kReferenceColor.g, vx::kReferenceColor.b);
    for (int y = 0; y < Form1->PlotBitmap.height() && !found; ++y)
      for (int x = 0; x < Form1->PlotBitmap.width() && !found; ++x)
        found = Form1->PlotBitmap.pixel(x, y) == teal;
    QVERIFY(found);
    Form1->Files->RemoveReference();
    QVERIFY(Form1->Files->LegendLines().empty());
    QVERIFY(!Form1->Files->RemoveReferenceAction->isEnabled());
    // A malformed file is refused with the reader's message.
    f.WriteFile(QStringLiteral("bad.spe"), "$DATA:\n0 3\n1\n");
    QVERIFY(!Form1->Files->OpenReferenceFile(f.File(QStringLiteral("bad.spe"))));
    QVERIFY(f.messages.back().second.contains(QStringLiteral("declares 4 channels")));
    QVERIFY(!Form1->Files->Reference());
  }

  // The rule: a file fits if it has at most 1024 channels, or if both the window and the file are
  // calibrated. Both cases are run, so large calibrated files open in the first pass and are
  // refused in the second.
  void everyRealFileOpensAsReferenceOrIsRefusedByTheRule() {
    if (!QFileInfo(RealSpectra()).isDir())
      QSKIP(qPrintable(QStringLiteral("no real spectra at ") + RealSpectra()));
    for (bool calibrated : {true, false}) {
      UiFixture f;
      if (calibrated)
        f.WriteFile(QStringLiteral("velantrix.ini"),
                    "[Calibration]\nch1=0\nE1=0\nch2=1000\nE2=3000\nok=1\n");
      QVERIFY(f.Start());
      QDirIterator it(RealSpectra(), QDir::Files, QDirIterator::Subdirectories);
      int opened = 0;
      while (it.hasNext()) {
        const QString path = it.next();
        const auto format = vx::SpectrumFormatOf(QFile::encodeName(path).toStdString());
        // Files whose format is not recognised, and the provenance note, are skipped.
        if (!format || path.endsWith(QLatin1String("PROVENANCE.txt"))) continue;
        const vx::GammaSpectrum s = Load(path);
        const bool fits = s.counts.size() <= 1024 || (calibrated && s.Calibrated());
        // Cleared for each file, so a refusal must give exactly one message of its own.
        f.messages.clear();
        QCOMPARE(Form1->Files->OpenReferenceFile(path), fits);
        if (fits) {
          ++opened;
          QVERIFY(f.messages.empty());
        } else {
          QCOMPARE(f.messages.size(), std::size_t{1});
          QVERIFY2(f.messages[0].second.contains(
                       QStringLiteral("%1 channels do not fit in the 1024").arg(s.counts.size())),
                   qPrintable(f.messages[0].second));
        }
      }
      // At least 15 files must open in each pass.
      QVERIFY(opened >= 15);
    }
  }

  void pictureMossbauerAndTheSaveAtClose() {
    UiFixture f;
    const QString data = f.File(QStringLiteral("data"));
    // The save at close goes under XDG_DATA_HOME, which here points into the fixture's folder; it
    // is unset at the end.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(30, 300)));
    Answer(f.File(QStringLiteral("plot")), QStringLiteral("PNG"));
    Form1->Files->SavePicture();
    // "plot" was given without an extension; the PNG filter adds ".png", and the picture has the
    // plot's size.
    const QImage picture(f.File(QStringLiteral("plot.png")));
    QCOMPARE(picture.size(), Form1->PlotBitmap.size());
    Answer(f.File(QStringLiteral("moss")), QStringLiteral("CSV"));
    Form1->Files->SaveMossbauer();
    const QByteArray moss = ReadBytes(f.File(QStringLiteral("moss.csv")));
    QVERIFY(moss.startsWith("channel,count\n0,"));
    // 513 line ends: the header plus 512 data lines.
    QCOMPARE(moss.count('\n'), qsizetype{513});

    const std::vector<std::uint64_t> counts = Histogram();
    // Closing saves the spectrum as a "spectrum-" N42 file holding the counts read just before and
    // one second of real time from the single buffer.
    Form1->close();
    const QStringList saved =
        QDir(data + QStringLiteral("/velantrix/spectra")).entryList({QStringLiteral("*.n42")});
    QCOMPARE(saved.size(), qsizetype{1});
    QVERIFY(saved[0].startsWith(QLatin1String("spectrum-")));
    const vx::GammaSpectrum s = Load(data + QStringLiteral("/velantrix/spectra/") + saved[0]);
    QCOMPARE(s.counts, counts);
    QCOMPARE(s.realTime, 1.0);
    qunsetenv("XDG_DATA_HOME");
  }

  void nothingSavedAtCloseWithoutCounts() {
    UiFixture f;
    const QString data = f.File(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QVERIFY(f.Start());
    // Only silence is fed, so there are no counts and nothing may be saved; the folder may be
    // absent or empty.
    QVERIFY(f.Feed(Silence()));
    Form1->close();
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/velantrix/spectra")) ||
            QDir(data + QStringLiteral("/velantrix/spectra")).isEmpty());
    qunsetenv("XDG_DATA_HOME");
  }

  // The saved real time: Clear and the gain buttons restart it, an
  // activity-window edit does not.
  void spectrumClockRestartsWithTheHistogramOnly() {
    UiFixture f;
    QVERIFY(f.Start());
    // The spectrum clock is separate from the measurement counters, which the activity-window edit
    // resets.
    const vx::SpectrumClock& clock = Form1->Cycle.measurement.spectrumClock;
    for (int k = 0; k < 3; ++k) QVERIFY(f.Feed(Silence()));
    QCOMPARE(clock.RealTime, 3.0);
    // After the edit, TotalTime is back at 0 while the clock still shows the 3 s of the three
    // buffers.
    Form1->Edit1->setText(QStringLiteral("100"));
    Form1->Edit1Exit();
    QCOMPARE(Form1->Cycle.measurement.counters.TotalTime, 0.0f);
    QCOMPARE(clock.RealTime, 3.0);
    // From 3 s the clock goes to 0, counts 1 s for the next buffer, and goes back to 0 with the
    // second button.
    Form1->Button8Click();
    QCOMPARE(clock.RealTime, 0.0);
    QVERIFY(f.Feed(Silence()));
    QCOMPARE(clock.RealTime, 1.0);
    Form1->Button10Click();
    QCOMPARE(clock.RealTime, 0.0);
  }
};

VX_UI_TEST_MAIN(SpectrumFilesTest)
#include "SpectrumFilesTest.moc"
