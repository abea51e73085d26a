// The per-buffer cycle in the main window, fed through the capture interface.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "UiTestSupport.h"
#include "analysis/FitReadout.h"
#include "ui/Audio.h"
#include "ui/EditEvents.h"
#include "ui/Settings.h"
#include "ui/Unit1.h"

namespace {

// Reads one bin of the live spectrum histogram; `c` is used as an index as it stands, so callers
// keep it below vx::kHistogramSize.
std::uint32_t Channel(int c) {
  return Form1->Cycle.measurement.SpectrumHistogram()[c];
}
// A reference to the cycle's own counters, so each read after a Feed sees the state that buffer
// left.
const vx::Counters& Counts() {
  return Form1->Cycle.measurement.counters;
}

// True only when every one of the vx::kHistogramSize bins is zero, so a clear is shown to reach
// the whole histogram and not just the channel that was fed.
bool HistogramEmpty() {
  const std::uint32_t* h = Form1->Cycle.measurement.SpectrumHistogram();
  return std::all_of(h, h + vx::kHistogramSize, [](std::uint32_t v) { return v == 0; });
}

// The fit's colour lamp is read from the Window role of the panel's palette.
QColor PanelColor(QFrame* panel) {
  return panel->palette().color(QPalette::Window);
}

}  // namespace

// Each slot builds its own UiFixture and must call Start before feeding buffers through the
// scripted capture device; Feed returns false when no buffer is queued.
class AcquisitionTest : public QObject {
  Q_OBJECT

 private slots:
  // Labels are compared after each buffer, so each row holds what the drawing of that buffer
  // shows.
  void statisticsOverTheFirstBuffers() {
    UiFixture f;
    QVERIFY(f.Start());
    struct Expect {
      int pulses;
      const char* total;
      const char* average;
      const char* lastSecond;
      const char* time;
    };
    // Pulses are cumulative (10, 30, 35, 44). The average is the total over the shown time, 35 /
    // 2.0 = 17.500 and 44 / 3.0 = 14.667. Both first rows show 0.
    const Expect buffers[] = {
        {10, "TotalPulses: 10", "AvgCountSpeed: 0", "LastSecCountSpeed: 0", "TotalTime: 0.0 [s]"},
        {20, "TotalPulses: 30", "AvgCountSpeed: 0", "LastSecCountSpeed: 30 [1/s]",
         "TotalTime: 1.0 [s]"},
        {5, "TotalPulses: 35", "AvgCountSpeed: 17.500 [1/s]", "LastSecCountSpeed: 5 [1/s]",
         "TotalTime: 2.0 [s]"},
        {9, "TotalPulses: 44", "AvgCountSpeed: 14.667 [1/s]", "LastSecCountSpeed: 9 [1/s]",
         "TotalTime: 3.0 [s]"},
    };
    for (const Expect& b : buffers) {
      QVERIFY(f.Feed(Pulses(b.pulses, 500)));
      QCOMPARE(Form1->Label1->text(), QString::fromLatin1(b.total));
      QCOMPARE(Form1->Label2->text(), QString::fromLatin1(b.average));
      QCOMPARE(Form1->Label23->text(), QString::fromLatin1(b.lastSecond));
      QCOMPARE(Form1->Label3->text(), QString::fromLatin1(b.time));
    }
    // Height-500 pulses land in channel 500, so the start-up gain shift leaves heights as they
    // are.
    QCOMPARE(Channel(500), 44u);
    // One second per buffer gives 4.0, while Label3 still reads 3.0: the label is one buffer
    // behind the counter.
    QCOMPARE(Counts().TotalTime, 4.0f);
    // One buffer is queued at a time: the opening's, then one per buffer handled.
    QCOMPARE(f.device->queued, 5);
  }

  // Button7 toggles between running ("Stop") and paused ("Start"); Button8 clears.
  void stopStartAndClear() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(10, 300)));
    QTest::mouseClick(Form1->Button7, Qt::LeftButton);
    QCOMPARE(Form1->Button7->text(), QStringLiteral("Start"));
    QVERIFY(f.Feed(Pulses(10, 300)));
    QVERIFY(f.Feed(Pulses(10, 300)));
    // Paused: nothing is counted, the clock and the drawing go on.
    QCOMPARE(Counts().TotalPulses, 10u);
    QCOMPARE(Channel(300), 10u);
    QCOMPARE(Counts().TotalTime, 3.0f);
    QCOMPARE(Form1->Label1->text(), QStringLiteral("TotalPulses: 10"));
    QCOMPARE(Form1->Label23->text(), QStringLiteral("LastSecCountSpeed: 0 [1/s]"));
    // Three buffers gave TotalTime 3.0 while Label3 shows 2.0, the same one-buffer lag; the
    // last-second rate is 0 because the paused buffers counted nothing.
    QCOMPARE(Form1->Label3->text(), QStringLiteral("TotalTime: 2.0 [s]"));

    QTest::mouseClick(Form1->Button7, Qt::LeftButton);
    QCOMPARE(Form1->Button7->text(), QStringLiteral("Stop"));
    QVERIFY(f.Feed(Pulses(10, 300)));
    QCOMPARE(Counts().TotalPulses, 20u);
    // Kept to show below that a clear and the next buffer leave the average label as it was.
    const QString average = Form1->Label2->text();

    // A value written straight into the Mossbauer table shows that the clear reaches that table as
    // well as the spectrum.
    Form1->Cycle.measurement.MossbauerTable()[5] = 7;
    QTest::mouseClick(Form1->Button8, Qt::LeftButton);
    QVERIFY(HistogramEmpty());
    QCOMPARE(Form1->Cycle.measurement.MossbauerTable()[5], 0u);
    QCOMPARE(Counts().TotalPulses, 0u);
    QCOMPARE(Counts().TotalTime, 0.0f);
    // The clear resets TotalTime but not LastSecTime.
    QCOMPARE(Counts().LastSecTime, 1.0f);  // left alone
    // The labels wait for the next buffer.
    QCOMPARE(Form1->Label1->text(), QStringLiteral("TotalPulses: 20"));
    QVERIFY(f.Feed(Silence()));
    QCOMPARE(Form1->Label1->text(), QStringLiteral("TotalPulses: 0"));
    QCOMPARE(Form1->Label3->text(), QStringLiteral("TotalTime: 0.0 [s]"));
    QCOMPARE(Form1->Label2->text(), average);
    QCOMPARE(Form1->Button7->text(), QStringLiteral("Stop"));
  }

  // The shown factor is 32 >> shift: shift 0 gives 32, shift 3 gives 4, shift 5 gives 1. The
  // repeated Button9 row at 5 shows the shift stops there.
  void gainButtonsAtBothEnds() {
    UiFixture f;
    QVERIFY(f.Start());
    struct Press {
      QPushButton* button;
      int shift;
      const char* factor;
    };
    const Press presses[] = {
        {Form1->Button10, 0, "32"}, {Form1->Button9, 1, "16"}, {Form1->Button9, 2, "8"},
        {Form1->Button9, 3, "4"},   {Form1->Button9, 4, "2"},  {Form1->Button9, 5, "1"},
        {Form1->Button9, 5, "1"},   {Form1->Button10, 4, "2"},
    };
    for (const Press& p : presses) {
      // A buffer before each press makes the histogram non-empty, so the check after the press
      // proves the press cleared it.
      QVERIFY(f.Feed(Pulses(3, 800)));
      QVERIFY(!HistogramEmpty());
      QTest::mouseClick(p.button, Qt::LeftButton);
      QCOMPARE(FormSettings->GainShift, static_cast<std::uint8_t>(p.shift));
      QCOMPARE(Form1->Label25->text(), QString::fromLatin1(p.factor));
      // Cleared whether or not the shift moved.
      QVERIFY(HistogramEmpty());
      QCOMPARE(Counts().TotalPulses, 0u);
    }
    // The detector uses the new shift from the next buffer on: 800 >> 4 = 50.
    QVERIFY(f.Feed(Pulses(4, 800)));
    QCOMPARE(Channel(50), 4u);
  }

  void dialogSettingsReachTheCycle() {
    UiFixture f;
    QVERIFY(f.Start());
    // A step from 0 to 1000 at sample 100, through the filter at 20000 Hz.
    std::vector<std::int16_t> step = Silence();
    // Only the first sample of each two-sample frame is set, for all kBufferFrames frames;
    // InputSignal[100] then reads 1000, so the cycle takes that sample of each frame.
    for (int n = 100; n < vx::kBufferFrames; ++n) step[2 * n] = 1000;
    QVERIFY(f.Feed(step));
    // With CheckBox4 still unchecked the step reaches InputSignal unchanged.
    QCOMPARE(Form1->Cycle.InputSignal[100], std::int16_t{1000});
    FormSettings->CheckBox4->setChecked(true);
    QVERIFY(f.Feed(step));
    // With the filter on, the step climbs 312, 526, 673... and by sample 40000 reaches 997, still
    // below 1000.
    const std::int16_t filtered[] = {312, 526, 673, 775, 845, 893};
    for (int k = 0; k < 6; ++k) QCOMPARE(Form1->Cycle.InputSignal[100 + k], filtered[k]);
    QCOMPARE(Form1->Cycle.InputSignal[40000], std::int16_t{997});

    // A minimum above the 500 height of the fed pulses, so none of the five is counted.
    FormSettings->MinPulseHeight = 600;
    QVERIFY(f.Feed(Pulses(5, 500)));
    QCOMPARE(Counts().TotalPulses, 0u);
  }

  // While a dialog is shown, GroupBox1 and GroupBox2 appear and the statistics labels stop
  // changing until the dialog is hidden again.
  void signalMonitorWhileADialogIsVisible() {
    UiFixture f;
    QVERIFY(f.Start());
    struct Case {
      QWidget* dialog;
      const char* meanRate;
    };
    // The first time, two buffers since the last drawing; the second time
    // three (the last drawing of the first round was followed by one more).
    const Case cases[] = {{FormSettings, "LastSecCountSpeed: 15 [1/s]"},
                          {FormAudio, "LastSecCountSpeed: 10 [1/s]"}};
    for (const Case& c : cases) {
      // Clearing at the start of each round makes Label1 reach exactly 30 in both, from three
      // buffers of 10.
      Form1->Button8Click();
      c.dialog->show();
      // Settled first, so that no late activation of the main window hides it.
      QVERIFY(QTest::qWaitForWindowActive(c.dialog));
      // The counts label before any buffer of this round, to show the visible dialog keeps it
      // unchanged.
      const QString before = Form1->Label1->text();
      QVERIFY(f.Feed(Pulses(10, 400)));
      QVERIFY(Form1->GroupBox1->isVisible());
      QVERIFY(Form1->GroupBox2->isVisible());
      QCOMPARE(Form1->Label1->text(), before);  // the statistics wait
      QVERIFY(f.Feed(Pulses(10, 400)));
      c.dialog->hide();
      QVERIFY(f.Feed(Pulses(10, 400)));
      QVERIFY(!Form1->GroupBox1->isVisible());
      QVERIFY(!Form1->GroupBox2->isVisible());
      // The 30 pulses over two buffers give 15; over three, 10.
      QCOMPARE(Form1->Label1->text(), QStringLiteral("TotalPulses: 30"));
      // After buffers without a drawing the last-second rate is their mean,
      // then one buffer's count again.
      QCOMPARE(Form1->Label23->text(), QString::fromLatin1(c.meanRate));
      QVERIFY(f.Feed(Pulses(4, 400)));
      QCOMPARE(Form1->Label23->text(), QStringLiteral("LastSecCountSpeed: 4 [1/s]"));
    }
  }

  // Picking a device records it in AudioDevice and RequestedDevice and marks it pending, but the
  // open device (only 0 so far) is not touched until the next buffer.
  void deviceChangeAppliedAtTheNextBuffer() {
    UiFixture f;
    QVERIFY(f.Start());
    emit FormAudio->ComboBox1->activated(1);
    QCOMPARE(FormSettings->AudioDevice, 1);
    QCOMPARE(FormAudio->RequestedDevice, 1);
    QVERIFY(FormAudio->DeviceChangePending);
    QCOMPARE(f.device->opened, std::vector<std::int32_t>{0});

    // A different message beforehand, so the check after Feed proves the reopening wrote its own
    // status.
    Form1->StatusBar1->showMessage(QStringLiteral("something else"));
    QVERIFY(f.Feed(Pulses(3, 200)));
    QVERIFY(!FormAudio->DeviceChangePending);
    QCOMPARE(f.device->closes, 1);
    QCOMPARE(f.device->opened, (std::vector<std::int32_t>{0, 1}));
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
    // The buffer in hand at the switch is still counted.
    QCOMPARE(Counts().TotalPulses, 3u);
    // The new device has the buffer and the cycle goes on.
    QVERIFY(f.Feed(Pulses(3, 200)));
    // Two buffers, the old device's last and the new device's first, give 2.0 s.
    QCOMPARE(Counts().TotalTime, 2.0f);

    Form1->close();
    // Closing the main window writes the picked device to the settings file.
    QVERIFY(ReadBytes(f.SettingsFile()).contains("AudioDevice=1\n"));
  }

  void failedDeviceChangeStopsTheCycle() {
    UiFixture f;
    // failing = {1} makes opening device 1 fail, with the "in use" message.
    f.setUpDevice = [](ScriptedCaptureDevice& d) { d.failing = {1}; };
    QVERIFY(f.Start());
    FormAudio->ComboBox1Select(1);
    QVERIFY(f.Feed(Pulses(3, 200)));
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Error=The device is in use by another program."));
    // The buffer in hand is still processed to the end; no further one comes.
    QCOMPARE(Counts().TotalPulses, 3u);
    QCOMPARE(Counts().TotalTime, 1.0f);
    // No buffer is queued after the failed reopening, so Feed reports false.
    QVERIFY(!f.Feed(Silence()));
  }

  // Three ways the cycle can stop before the pick: start-up opening fails, the device faults
  // mid-run, or the device refuses every buffer.
  void pickAfterTheCycleStoppedIsAppliedAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("failed opening") << "open";
    QTest::newRow("device gone") << "fault";
    QTest::newRow("refused buffer") << "refuse";
  }

  void pickAfterTheCycleStoppedIsAppliedAtOnce() {
    // No buffer will come to apply the pick, so it applies at once: the user
    // can always switch to a working device.
    QFETCH(QString, how);
    UiFixture f;
    // The lambda copies `how` by value, since it configures the device inside Start after this
    // line.
    f.setUpDevice = [how](ScriptedCaptureDevice& d) {
      if (how == "open") d.failing = {0};
      if (how == "refuse") d.refuseBuffers = true;
    };
    QVERIFY(f.Start());
    if (how == "fault") {
      QVERIFY(f.Feed(Pulses(2, 300)));
      f.device->Fault("The device stopped delivering sound (unplugged or gone).");
      // The fault is reported through the event loop, so QTRY_COMPARE waits for the status to
      // change.
      QTRY_COMPARE(
          Form1->StatusBar1->currentMessage(),
          QStringLiteral("Error=The device stopped delivering sound (unplugged or gone)."));
      QVERIFY(!f.Feed(Silence()));
    }
    // Lifting the refusal lets the reopened device take its buffer, so the last Feed succeeds.
    if (how == "refuse") f.device->refuseBuffers = false;
    FormAudio->ComboBox1Select(1);
    QVERIFY(!FormAudio->DeviceChangePending);
    // The pick opens device 1 at once, with no buffer needed.
    QCOMPARE(f.device->opened.back(), 1);
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
    QVERIFY(f.Feed(Pulses(3, 300)));
    QCOMPARE(FormSettings->AudioDevice, 1);
  }

  void quietDeviceIsReportedAndMayResume() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(2, 300)));
    // A stall is reported like a fault but leaves the buffer queued.
    f.device->Stall("The device has delivered no sound for 2 seconds.");
    QTRY_COMPARE(Form1->StatusBar1->currentMessage(),
                 QStringLiteral("Error=The device has delivered no sound for 2 seconds."));
    // The buffer is still queued: when the input comes back, so does the cycle.
    QVERIFY(f.Feed(Pulses(3, 300)));
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
    // The 2 pulses before the stall and the 3 after it make 5.
    QCOMPARE(Counts().TotalPulses, 5u);
    // While it is quiet, a pick applies at once.
    f.device->Stall("quiet");
    // Delivers the stall report before the pick, so the cycle counts as quiet when the pick
    // arrives.
    QCoreApplication::processEvents();
    FormAudio->ComboBox1Select(1);
    QCOMPARE(f.device->opened.back(), 1);
    QVERIFY(f.Feed(Pulses(1, 300)));
  }

  void lostInputIsShownWhileItHappens() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(2, 300)));
    // 66150 frames at 44100 per second are 1.50 s.
    f.device->lost = 66150;  // the program fell behind by a second and a half
    QVERIFY(f.Feed(Pulses(3, 300)));
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Error=66150 frames (1.50 s) of input were lost: the program did not "
                            "keep up with the device (66150 frames since it was opened)."));
    // Only the newly lost frames are reported per buffer: 100 / 44100 rounds to 0.00 s, while the
    // running total grows to 66250.
    f.device->lost += 100;
    QVERIFY(f.Feed(Pulses(1, 300)));
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Error=100 frames (0.00 s) of input were lost: the program did not "
                            "keep up with the device (66250 frames since it was opened)."));
    // A buffer with nothing more lost: the device is fine again.
    QVERIFY(f.Feed(Pulses(1, 300)));
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
    // 2 + 3 + 1 + 1 pulses, every buffer counted despite the losses.
    QCOMPARE(Counts().TotalPulses, 7u);
  }

  void faultOfAClosedDeviceIsIgnored() {
    UiFixture f;
    QVERIFY(f.Start());
    // The fault is queued, but the device is reopened before it is handled.
    f.device->Fault("gone");
    Form1->OpenInputDevice(1);
    // Delivers the queued fault, which belongs to the closed device and leaves the status alone.
    QCoreApplication::processEvents();
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
    QVERIFY(f.Feed(Pulses(1, 300)));
  }

  void openingNoteFollowsTheStatus() {
    UiFixture f;
    f.setUpDevice = [](ScriptedCaptureDevice& d) {
      // A note from the opening is appended after the success text, separated by a space.
      d.openNote = "The device records at 48000 Hz; the sound server resamples it.";
    };
    QVERIFY(f.Start());
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully. The device records at 48000 Hz; "
                            "the sound server resamples it."));
  }

  // With device 0 failing at start, Start still succeeds but no buffer is queued.
  void openingFailsAtStart() {
    UiFixture f;
    f.setUpDevice = [](ScriptedCaptureDevice& d) { d.failing = {0}; };
    QVERIFY(f.Start());
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Error=The device is in use by another program."));
    // ErrorText holds the message without the "Error=" prefix the status bar adds.
    QCOMPARE(Form1->ErrorText, std::string("The device is in use by another program."));
    QVERIFY(!f.device->HasBuffer());
    // The two inputs, then the test signal.
    QCOMPARE(FormAudio->ComboBox1->count(), 3);
  }

  // A refused buffer stops the cycle with no error: the status keeps the success text and no
  // message is recorded.
  void refusedBufferEndsTheCycleSilently() {
    UiFixture f;
    f.setUpDevice = [](ScriptedCaptureDevice& d) { d.refuseBuffers = true; };
    QVERIFY(f.Start());
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
    QVERIFY(!f.Feed(Silence()));
    QVERIFY(f.messages.empty());
  }

  void notificationOfATakenBackBufferIsDropped() {
    UiFixture f;
    QVERIFY(f.Start());
    // Full, but the device is reopened before the notification is handled.
    QVERIFY(f.device->Deliver(Pulses(5, 400)));
    Form1->OpenInputDevice(0);
    // The notification is handled after the reopening took the buffer back, so nothing is counted
    // and the clock does not move.
    UiFixture::Flush();
    QCOMPARE(Counts().TotalTime, 0.0f);
    QCOMPARE(Counts().TotalPulses, 0u);
    QVERIFY(f.Feed(Pulses(5, 400)));
    QCOMPARE(Counts().TotalPulses, 5u);

    // Full, then the device is closed.
    QVERIFY(f.device->Deliver(Pulses(5, 400)));
    Form1->CloseInputDevice();
    UiFixture::Flush();
    // Closing drops the second delivery too: the counters keep the earlier buffer's 1.0 s and 5
    // pulses.
    QCOMPARE(Counts().TotalTime, 1.0f);
    QCOMPARE(Counts().TotalPulses, 5u);
  }

  void bufferDuringClosingOnlyAdvancesTheClock() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.device->Deliver(Pulses(5, 400)));
    // DeviceClosing is cleared right after Flush so later fixtures do not inherit it.
    DeviceClosing = true;
    UiFixture::Flush();
    DeviceClosing = false;
    QCOMPARE(Counts().TotalTime, 1.0f);
    QCOMPARE(Counts().LastSecTime, 1.0f);
    QCOMPARE(Counts().TotalPulses, 0u);
    // The buffer advances TotalTime and LastSecTime but counts no pulses; Label3 reads "TotalTime:
    // 0", without the decimal and unit of a normal drawing.
    QCOMPARE(Form1->Label3->text(), QStringLiteral("TotalTime: 0"));
  }

  void activityReadout() {
    UiFixture f;
    // A 1:1 calibration (channel = keV) with an activity window of 400 to 600 keV, no background
    // and slope 2.
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "[Calibration]\nch1=0\nE1=0\nch2=1000\nE2=1000\nok=1\n"
                "[ActivityMeasurements]\nEmin=400\nEmax=600\nbckg=0\nslope=2\n");
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(10, 500)));
    QVERIFY(Form1->GroupBox4->isVisible());
    // The first buffer's drawing shows 0 s, so the activity reads zero.
    QCOMPARE(Form1->Label8->text(), QStringLiteral("A = 0.000 [Bq]"));
    QVERIFY(f.Feed(Pulses(10, 700)));  // outside the window
    QVERIFY(f.Feed(Pulses(10, 500)));
    QCOMPARE(Form1->Label10->text(), QStringLiteral("cps: 10.000 [1/s]"));
    // 20 in-window pulses over the shown 2.0 s give 10 cps; A = slope * (cps - background) = 2 *
    // 10 = 20.
    QCOMPARE(Form1->Label8->text(), QStringLiteral("A = 20.000 [Bq]"));

    // "^" takes the current rate as the background.
    QTest::mouseClick(Form1->Button6, Qt::LeftButton);
    // The background edit takes the rate and is marked as changed.
    QCOMPARE(Form1->Edit3->text(), QStringLiteral("10"));
    QCOMPARE(EditColor(Form1->Edit3), ChangedColor());
    QCOMPARE(Form1->Cycle.activity.bckg, 10.0f);
    QVERIFY(f.Feed(Silence()));
    // After a silent buffer: 20 pulses over 3.0 s = 6.667 cps, so A = 2 * (6.667 - 10) = -6.667.
    QCOMPARE(Form1->Label8->text(), QStringLiteral("A = -6.667 [Bq]"));

    // Without the calibration flag the group goes at the next drawing.
    Form1->CheckBox5->setChecked(false);
    QVERIFY(f.Feed(Silence()));
    QVERIFY(!Form1->GroupBox4->isVisible());
  }

  // Grading of xi_2: 0.666 to 1.5 lime, 10 green, both with the in-situ status; 100 yellow with
  // the "too high" text; 100.5 red with the fault text and "incorrect" in place of the number.
  void peakFitReadout_data() {
    QTest::addColumn<double>("xi2");
    QTest::addColumn<QColor>("lamp");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    const QString good = "In situ Least Squares Fit.";
    const QString high = "Least Squares Fit: too high xi_2, correct model supposes a value near 1.";
    const QString fault = "Least Squares Fit fault, try new selection.";
    QTest::newRow("lime low end") << 0.666 << QColor(0, 255, 0) << good << "xi_2: 0.666";
    QTest::newRow("lime high end") << 1.5 << QColor(0, 255, 0) << good << "xi_2: 1.500";
    QTest::newRow("green") << 10.0 << QColor(0, 128, 0) << good << "xi_2: 10.000";
    QTest::newRow("yellow") << 100.0 << QColor(255, 255, 0) << high << "xi_2: 100.000";
    QTest::newRow("red") << 100.5 << QColor(255, 0, 0) << fault << "xi_2: incorrect";
  }

  void peakFitReadout() {
    QFETCH(double, xi2);
    QFETCH(QColor, lamp);
    QFETCH(QString, status);
    QFETCH(QString, label);
    UiFixture f;
    QVERIFY(f.Start());
    // Only xi_2, the centre, the FWHM and two error entries are set, which is all the readout
    // labels use.
    vx::FitResult result;
    result.xi_2 = xi2;
    result.parameters.PeakCentre = 500.0;
    result.parameters.PeakFwhm = 35.0;
    result.errors[3] = 0.25;
    result.errors[4] = 0.5;
    Form1->ShowFitResult(result);
    QCOMPARE(Form1->Label11->text(), label);
    QCOMPARE(Form1->StatusBar1->currentMessage(), status);
    QCOMPARE(PanelColor(Form1->Panel1), lamp);
    // FWHM as a percentage of the centre: 35 / 500 * 100 = 7.000.
    QCOMPARE(Form1->Label12->text(), QStringLiteral("FWHM, [%]:  7.000"));
    QCOMPARE(Form1->Label13->text(), QStringLiteral("Center, [ch.]:  500.00"));
    // errors[4] relative to the centre: 0.5 / 500 * 100 = 0.100; Label15 shows errors[3] with two
    // decimals.
    QCOMPARE(Form1->Label14->text(), QStringLiteral("0.100"));
    QCOMPARE(Form1->Label15->text(), QStringLiteral("0.25"));
    QCOMPARE(Form1->Label22->text(), QStringLiteral("Energy, [keV]:   not calibrated"));
  }

  void peakFitRunConditionAndFault() {
    UiFixture f;
    // Calibration channel 100 = 0 keV, channel 600 = 1000 keV: 2 keV per channel, so channel 500
    // is 800 keV.
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "[Calibration]\nch1=100\nE1=0\nch2=600\nE2=1000\nok=1\n");
    QVERIFY(f.Start());
    QStringList status;
    // Records every status change, so the fault text and its replacement can both be seen.
    QObject::connect(Form1->StatusBar1, &QStatusBar::messageChanged,
                     [&status](const QString& text) { status << text; });

    // A selection before any seed: nothing to refine, nothing reported.
    SelectionBegin = 450;
    SelectionEnd = 550;
    // No seed has been given yet, so a selection alone neither refines nor writes a status.
    QVERIFY(f.Feed(Silence()));
    QVERIFY(status.isEmpty());

    // A Gaussian of FWHM 20 at channel 500 on a flat background of 10, and a
    // seed a little beside it.
    std::uint32_t* h = Form1->Cycle.measurement.SpectrumHistogram();
    for (int c = 450; c <= 550; ++c) {
      const double u = (c - 500) / 20.0;
      // exp(-4 ln2 u^2) halves at u = ±0.5, c = 490 and 510, so the FWHM is 20; the 0.5 in 10.5
      // rounds instead of truncating.
      h[c] = static_cast<std::uint32_t>(10.5 + 1000.0 * std::exp(-4.0 * std::log(2.0) * u * u));
    }
    // The seed: centre 498 and width 22, beside the true 500 and 20, over channels 450 to 550.
    Form1->Fit.SeedFit(0.0, 10.0, 950.0, 498.0, 22.0, h, 450, 550);
    const auto centre = [] { return Form1->Fit.Parameters().PeakCentre; };

    // A click (begin = end) and a dragging mouse: no refinement.
    SelectionBegin = SelectionEnd = 350;
    QVERIFY(f.Feed(Silence()));
    SelectionBegin = 10;
    SelectionEnd = 11;
    SelectionDragging = true;
    QVERIFY(f.Feed(Silence()));
    // The click and the drag left the seed's centre unchanged.
    QCOMPARE(centre(), 498.0);
    QVERIFY(status.isEmpty());

    // Released: refined once per buffer over the seeded range, not 10..11.
    SelectionDragging = false;
    // One refinement per buffer; twenty bring the centre within 0.01 of 500.
    for (int k = 0; k < 20; ++k) QVERIFY(f.Feed(Silence()));
    QVERIFY(std::abs(centre() - 500.0) < 0.01);
    QCOMPARE(Form1->Label13->text(), QStringLiteral("Center, [ch.]:  500.00"));
    // Calibrated: channel 500 is 800 keV.
    const QString energy = Form1->Label22->text();
    QVERIFY2(energy.startsWith(QStringLiteral("Energy, [keV]:  ")), qPrintable(energy));
    QVERIFY2(std::abs(energy.mid(16).toDouble() - 800.0) < 0.02, qPrintable(energy));
    // 20 / 500 * 100 = 4.000 percent.
    QCOMPARE(Form1->Label12->text(), QStringLiteral("FWHM, [%]:  4.000"));
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("In situ Least Squares Fit."));

    // A step whose xi_2 overflows: the fault text, then the last result graded
    // again, and the cycle goes on.
    Form1->Fit.SeedFit(0.0, 0.0, 1e300, 500.0, 20.0, h, 450, 550);
    status.clear();
    QVERIFY(f.Feed(Pulses(2, 300)));
    QCOMPARE(status, (QStringList{QString::fromLatin1(vx::kFitFaultStatus),
                                  QStringLiteral("In situ Least Squares Fit.")}));
    QCOMPARE(Form1->Label13->text(), QStringLiteral("Center, [ch.]:  500.00"));
    // The failed step does not stop counting: the buffer's 2 pulses are in.
    QCOMPARE(Counts().TotalPulses, 2u);
    QVERIFY(f.messages.empty());
  }
};

// Expands to the test program's entry point for this class.
VX_UI_TEST_MAIN(AcquisitionTest)
#include "AcquisitionTest.moc"
