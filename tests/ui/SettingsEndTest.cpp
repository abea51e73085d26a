// What the settings file is at start and how its writing ends: a file the
// program does not read, and an end that a signal asked for.
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <csignal>
#include <cstdio>

#include "UiTestSupport.h"
#include "common/SmallFile.h"
#include "ui/EndReport.h"
#include "ui/Program.h"
#include "ui/Settings.h"
#include "ui/SignalWatcher.h"
#include "ui/Unit1.h"

namespace {

// Catches what the program writes to stderr while it lives.
class StderrCapture {
 public:
  // stderr is flushed first, so text already buffered still goes to the real stream; dup keeps the
  // original descriptor for Restore, and dup2 sends descriptor 2 into the temporary file.
  StderrCapture() {
    file_.open();
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(file_.handle(), 2);
  }
  ~StderrCapture() { Restore(); }
  // Restores stderr before reading, so everything written has been flushed into the file; a second
  // call reads the same file again.
  QString Text() {
    Restore();
    return QString::fromLocal8Bit(ReadBytes(file_.fileName()));
  }

 private:
  // saved_ is -1 once restored, so the destructor after Text does nothing.
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

}  // namespace

class SettingsEndTest : public QObject {
  Q_OBJECT

 private slots:
  void aSignalEndReportsOnStderrTheWindowCloseInTheBox_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("the window's own close") << 0;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT (Ctrl+C)") << SIGINT;
  }

  // The settings file lies in a folder that does not exist, so its writing at the end always
  // fails. A raised SIGTERM or SIGINT is turned into a window close by the watcher; then the
  // failure goes to stderr with the "velantrix: " prefix and the exit code becomes 1. The window's
  // own close shows one box instead, and exits with 0.
  void aSignalEndReportsOnStderrTheWindowCloseInTheBox() {
    QFETCH(int, signal);
    UiFixture f;
    f.settingsFile = f.File(QStringLiteral("missing/velantrix.ini"));
    QVERIFY(f.Start());
    SignalWatcher watcher;
    CloseOnTermination(watcher);
    QSignalSpy closed(Form1, &TForm1::Closed);
    StderrCapture err;
    if (signal != 0) {
      std::raise(signal);
    } else {
      Form1->close();
    }
    // The close caused by a signal comes through the event loop, so the count is waited for rather
    // than read at once.
    QTRY_COMPARE(closed.count(), 1);
    const QString text = err.Text();
    const QString error = QStringLiteral("Unable to write to ") + f.SettingsFile();
    if (signal != 0) {
      QVERIFY(f.messages.empty());
      QVERIFY2(text.contains(QStringLiteral("velantrix: ") + error +
                             QStringLiteral(": No such file or directory\n")),
               qPrintable(text));
      QCOMPARE(EndExitCode(), 1);
    } else {
      QCOMPARE(f.messages.size(), std::size_t{1});
      QCOMPARE(f.messages[0].second, error);
      QVERIFY2(!text.contains(error), qPrintable(text));
      QCOMPARE(EndExitCode(), 0);
    }
  }

  void aSettingsFileTheProgramDoesNotReadIsLeftAsItIs_data() {
    QTest::addColumn<QByteArray>("content");  // "FIFO" for a FIFO
    QTest::addColumn<int>("gain");            // what the program reads
    QTest::addColumn<QString>("atStart");     // on stderr; empty: nothing
    QTest::addColumn<QString>("atEnd");       // on stderr, or the box's text
    QTest::addColumn<bool>("box");
    // The file is longer than kSmallFileLimit by its header, which the row names call 1 MB; a gain
    // of 0 in a row means the file was not read.
    const QByteArray large = "[Settings]\nGain=3\n;" + QByteArray(vx::kSmallFileLimit, 'x');
    QTest::newRow("larger than 1 MB")
        << large << 0 << QStringLiteral("is larger than 1 MB and is not read")
        << QStringLiteral("is larger than 1 MB; it is left as it is") << false;
    // A FIFO is neither read at start nor written at the end; its failed writing shows up in a
    // box.
    QTest::newRow("FIFO") << QByteArray("FIFO") << 0
                          << QStringLiteral("is not a regular file and is not read")
                          << QStringLiteral("Unable to write to ") << true;
    // A file starting with a byte order mark is read: its gain of 3 takes effect and nothing goes
    // to stderr.
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF[Settings]\nGain=3\n") << 3 << QString() << QString() << false;
  }

  void aSettingsFileTheProgramDoesNotReadIsLeftAsItIs() {
    QFETCH(QByteArray, content);
    QFETCH(int, gain);
    QFETCH(QString, atStart);
    QFETCH(QString, atEnd);
    QFETCH(bool, box);
    UiFixture f;
    const QByteArray path = f.SettingsFile().toLocal8Bit();
    if (content == "FIFO") {
      QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    } else {
      f.WriteFile(QStringLiteral("velantrix.ini"), content);
    }
    StderrCapture startErr;
    QVERIFY(f.Start());  // a FIFO would block it here
    const QString started = startErr.Text();
    QCOMPARE(FormSettings->GainShift, std::uint8_t(gain));
    if (atStart.isEmpty()) {
      QVERIFY2(started.isEmpty(), qPrintable(started));
    } else {
      QVERIFY2(started.contains(QStringLiteral("velantrix: the settings file ") + f.SettingsFile() +
                                QLatin1Char(' ')),
               qPrintable(started));
      QVERIFY2(started.contains(atStart), qPrintable(started));
    }

    // A second capture covers only the end, so start and end texts are checked apart.
    StderrCapture endErr;
    QVERIFY(Form1->close());
    const QString ended = endErr.Text();
    if (box) {
      QCOMPARE(f.messages.size(), std::size_t{1});
      QVERIFY2(f.messages[0].second.startsWith(atEnd), qPrintable(f.messages[0].second));
    } else {
      QVERIFY(f.messages.empty());
      QVERIFY2(ended.contains(atEnd), qPrintable(ended));
    }
    // Afterwards the FIFO must still be a FIFO, and a file that was not read (gain 0) must be
    // unchanged byte for byte.
    if (content == "FIFO") {
      struct stat st {};
      QCOMPARE(::lstat(path.constData(), &st), 0);
      QVERIFY(S_ISFIFO(st.st_mode));
    } else if (gain == 0) {
      QCOMPARE(ReadBytes(f.SettingsFile()), content);
    } else {
      // The file that was read is written back keeping its byte order mark and a single [Settings]
      // section.
      const QByteArray saved = ReadBytes(f.SettingsFile());
      QVERIFY2(saved.startsWith("\xEF\xBB\xBF[Settings]\nGain=3\n"), saved.constData());
      QCOMPARE(saved.count("[Settings]"), qsizetype{1});
    }
  }
};

VX_UI_TEST_MAIN(SettingsEndTest)
#include "SettingsEndTest.moc"
