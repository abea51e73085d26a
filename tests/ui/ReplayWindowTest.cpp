// Replaying a recording in the window (velantrix --replay FILE --fast) gives,
// bit for bit, what velantrix-dpp gives on the same file with the same
// settings; recording in the window holds exactly the buffers it took.
#include <sys/resource.h>

#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QtTest>
#include <csignal>

#include "UiTestSupport.h"
#include "acquisition/ReplayDevice.h"
#include "io/BigFile.h"
#include "io/JsonWriter.h"
#include "io/SpectrumCsv.h"
#include "io/WavFile.h"
#include "ui/CaptureBridge.h"
#include "ui/Program.h"
#include "ui/Recorder.h"
#include "ui/Replay.h"
#include "ui/Unit1.h"

namespace {

// Settings away from the defaults: a threshold, the low-pass filter, a gain
// and a calibrated energy window, so that every step has its say.
const QByteArray kSettings =
    "[Settings]\nMinPulseHeight=40\nMinPulseDuration=4\nMaxPulseDuration=30\nLPF_Hz=15000\n"
    "LPF_on=1\nAudioDevice=0\nGain=1\n[Calibration]\nch1=100\nch2=500\nE1=100\nE2=500\nok=1\n"
    "[ActivityMeasurements]\nEmin=150\nEmax=900\nbckg=0\nslope=1\n";

QString ToolPath(const char* name) {
  return QStringLiteral(VELANTRIX_TOOLS_DIR "/") + QLatin1String(name);
}

bool RunTool(const char* name, const QStringList& args, QString* output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(ToolPath(name), args);
  const bool ok =
      p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  *output = QString::fromLocal8Bit(p.readAll());
  return ok;
}

// The value of `key` in the tool's summary, as text.
std::string Field(const std::string& json, const std::string& key) {
  const auto at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return "missing";
  const auto from = at + key.size() + 3;
  return json.substr(from, json.find_first_of(",}", from) - from);
}

std::string Number(double v) {
  vx::JsonWriter j;
  j.Number(v);
  return j.str();
}

bool ReplayEnded() {
  const vx::ReplayDevice* replay = Form1->Capture().device().Replay();
  return replay && replay->ended() &&
         Form1->StatusBar1->currentMessage().startsWith(QStringLiteral("End of the recording"));
}

}  // namespace

class ReplayWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void commandLineNamesTheRecordingAndThePace() {
    const ProgramOptions o =
        ParseCommandLine({QStringLiteral("velantrix"), QStringLiteral("--replay"),
                          QStringLiteral("night.wav"), QStringLiteral("--fast")});
    QCOMPARE(o.replayFile, QStringLiteral("night.wav"));
    QVERIFY(o.replayFast);
    QVERIFY(!ParseCommandLine({QStringLiteral("velantrix"), QStringLiteral("--replay"),
                               QStringLiteral("night.wav")})
                 .replayFast);
  }

  void fastReplayGivesWhatTheToolGives() {
    UiFixture f;
    f.WriteFile(QStringLiteral("velantrix.ini"), kSettings);
    // Long enough for a measured speed when asked for (the Release build's figure).
    const QString seconds = qEnvironmentVariableIsSet("VELANTRIX_REPLAY_SECONDS")
                                ? qEnvironmentVariable("VELANTRIX_REPLAY_SECONDS")
                                : QStringLiteral("12.5");
    const QString wav = f.File(QStringLiteral("night.wav"));
    QString out;
    QVERIFY2(RunTool("velantrix-gen",
                     {wav, QStringLiteral("--seconds"), seconds, QStringLiteral("--seed"),
                      QStringLiteral("23")},
                     &out),
             qPrintable(out));
    QVERIFY2(RunTool("velantrix-dpp",
                     {QStringLiteral("--settings"), f.SettingsFile(), QStringLiteral("--spectrum"),
                      f.File(QStringLiteral("s.csv")), QStringLiteral("--big"),
                      f.File(QStringLiteral("m.big")), QStringLiteral("--summary"),
                      f.File(QStringLiteral("s.json")), wav},
                     &out),
             qPrintable(out));

    f.replayFile = wav;
    f.replayFast = true;
    QVERIFY(f.Start());
    QVERIFY(Form1->Capture().device().Replay());
    QTRY_VERIFY_WITH_TIMEOUT(ReplayEnded(), 600000);
    UiFixture::Flush();

    const vx::Measurement& m = Form1->Cycle.measurement;
    QCOMPARE(QByteArray::fromStdString(vx::SpectrumCsv(m.SpectrumHistogram())),
             ReadBytes(f.File(QStringLiteral("s.csv"))));
    QCOMPARE(QByteArray::fromStdString(vx::BigFileBytes(m.MossbauerTable())),
             ReadBytes(f.File(QStringLiteral("m.big"))));
    const std::string json = ReadBytes(f.File(QStringLiteral("s.json"))).toStdString();
    QCOMPARE(Field(json, "total_pulses"), std::to_string(m.counters.TotalPulses));
    QCOMPARE(Field(json, "total_time"), Number(m.counters.TotalTime));
    QCOMPARE(Field(json, "window_counts"), Number(m.counters.WindowCounts));
    QVERIFY(m.counters.TotalPulses > 0);
    QVERIFY(m.counters.WindowCounts > 0);

    // The end is no fault, and the labels say what was replayed and how fast.
    QVERIFY2(!Form1->StatusBar1->currentMessage().contains(QStringLiteral("Error")),
             qPrintable(Form1->StatusBar1->currentMessage()));
    const QString label = Form1->Replaying->Indicator->text();
    QVERIFY2(label.startsWith(QStringLiteral("Replayed night.wav: ")), qPrintable(label));
    QVERIFY2(label.contains(QStringLiteral("buffers/s over")), qPrintable(label));
    // The recording being replayed is never the target of a new recording.
    Form1->Recording->ChooseFileName = [&] { return wav; };
    Form1->RecordInput1->trigger();
    QVERIFY(!Form1->Recording->Recording());
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Error=Recording not started: ") + wav +
                 QStringLiteral(" is the recording being replayed."));
    QCOMPARE(vx::WavReader(wav.toStdString()).frames(),
             static_cast<std::int64_t>(seconds.toDouble() * vx::kSampleRate + 0.5));
    qInfo("fast replay in the window: %.1f buffers/s over %.1f s (%s)", Form1->Replaying->fastRate,
          Form1->Replaying->fastSeconds, qPrintable(label));
  }

  void recordingHoldsExactlyTheBuffersTheWindowTook() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(1, 300)));  // before the start: not recorded
    const QString path = f.File(QStringLiteral("rec.wav"));
    Form1->Recording->ChooseFileName = [&] { return path; };
    Form1->RecordInput1->trigger();
    QCOMPARE(Form1->RecordInput1->text(), QStringLiteral("Stop recording"));
    std::vector<std::int16_t> expected;
    for (int n = 0; n < 3; ++n) {
      auto buffer = Pulses(n + 2, 300 + 100 * n);
      buffer[1] = static_cast<std::int16_t>(n);  // the right channel too, as it came
      expected.insert(expected.end(), buffer.begin(), buffer.end());
      // Detection stopped in the middle changes nothing in the file.
      if (n == 1) Form1->Button7Click();
      QVERIFY(f.Feed(buffer));
    }
    Form1->RecordInput1->trigger();
    QCOMPARE(Form1->RecordInput1->text(), QStringLiteral("Record input..."));
    QVERIFY(f.Feed(Pulses(1, 300)));  // after the stop: not recorded
    vx::WavReader reader(path.toStdString());
    QCOMPARE(reader.frames(), static_cast<std::int64_t>(3 * vx::kBufferFrames));
    std::vector<std::int16_t> got(expected.size());
    QCOMPARE(reader.Read(got), static_cast<std::int64_t>(3 * vx::kBufferFrames));
    QVERIFY(got == expected);
    QVERIFY2(Form1->Recording->Indicator->text().startsWith(
                 QStringLiteral("Recording stopped: ") + path + QStringLiteral(" holds 0:00:03")),
             qPrintable(Form1->Recording->Indicator->text()));
  }

  void aFullDiskStopsTheRecordingAndTheMeasurementGoesOn() {
    UiFixture f;
    QVERIFY(f.Start());
    const QString path = f.File(QStringLiteral("rec.wav"));
    QVERIFY(Form1->Recording->Start(path));
    QVERIFY(f.Feed(Pulses(2, 300)));
    // The disk fills in the middle of the third buffer (a file size limit
    // stands in for it; it holds for root too).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size() + 1.5 * vx::kBufferBytes);
    setrlimit(RLIMIT_FSIZE, &small);
    for (int n = 0; n < 3; ++n) QVERIFY(f.Feed(Pulses(2, 300)));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    const QString said = QStringLiteral("Error=Recording stopped: cannot write ") + path +
                         QStringLiteral(": File too large; ") + path +
                         QStringLiteral(" holds 0:00:02 (0.4 MB).");
    QCOMPARE(Form1->Recording->Indicator->text(), said);
    QVERIFY(!Form1->Recording->Recording());
    QCOMPARE(Form1->RecordInput1->text(), QStringLiteral("Record input..."));
    // Every buffer was still processed; the file has the two whole ones.
    QCOMPARE(Form1->Cycle.measurement.counters.TotalPulses, 8u);
    QCOMPARE(vx::WavReader(path.toStdString()).frames(),
             static_cast<std::int64_t>(2 * vx::kBufferFrames));
  }

  void aRefusedRecordingSaysWhyWithTheToolsMessage() {
    UiFixture f;
    f.WriteFile(QStringLiteral("spectrum.csv"), "channel,count\n0,1\n");
    f.replayFile = f.File(QStringLiteral("spectrum.csv"));
    QVERIFY(f.Start());
    std::string toolSays;
    try {
      vx::WavReader reader(f.replayFile.toStdString());
    } catch (const vx::WavError& e) {
      toolSays = e.what();
    }
    QVERIFY(!toolSays.empty());
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Error=") + QString::fromStdString(toolSays));
    QVERIFY(!Form1->Capture().device().Replay());
  }
};

VX_UI_TEST_MAIN(ReplayWindowTest)
#include "ReplayWindowTest.moc"
