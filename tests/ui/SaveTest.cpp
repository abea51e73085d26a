// Save (*.big): the file, the status text and the failures.
#include <QAction>
#include <QFileDialog>
#include <QListView>
#include <QStatusBar>

#include "UiTestSupport.h"
#include "common/Constants.h"
#include "ui/Unit1.h"

namespace {

// The status-bar text a successful save is expected to leave, with the saved path put in as given.
QString Saved(const QString& name) {
  return QString::fromUtf8("Файл %1 сохранён").arg(name);
}

// Counts little-endian as they sit in the file.
quint32 CountAt(const QByteArray& bytes, int index) {
  // p points at the count with the given index; each count takes four bytes, so index 1029 starts
  // at byte 4116.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + 4 * index;
  // The fourth byte is widened before the shift by 24, so a top byte of 0xFF lands in bit 31 of an
  // unsigned value; the bytes 04 03 02 01 give 0x01020304.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<quint32>(p[3]) << 24);
}

}  // namespace

class SaveTest : public QObject {
  Q_OBJECT

 private slots:
  // On a fresh start the table is all zero, so the first save must give a file of that size
  // holding only zero bytes.
  void savesTheMossbauerTable() {
    UiFixture f;
    QVERIFY(f.Start());
    const QString name = f.File(QStringLiteral("run1.big"));
    Form1->ChooseSaveFileName = [&] { return name; };
    SelectionDragging = true;

    Form1->Save2Click();
    QVERIFY(!SelectionDragging);
    QByteArray bytes = ReadBytes(name);
    // 528384 bytes is 129 rows of 1024 four-byte counts, 129 × 4096.
    QCOMPARE(bytes.size(), qsizetype{528384});
    QCOMPARE(bytes.count('\0'), qsizetype{528384});
    QCOMPARE(Form1->StatusBar1->currentMessage(), Saved(name));

    // The same name again is overwritten without a question.
    std::uint32_t* table = Form1->Cycle.measurement.MossbauerTable();
    // Three different values at the first count, row 1 column 5 and the last count of row 127 show
    // both the byte order and the position of each count in the file.
    table[0] = 1;
    table[1024 + 5] = 0x01020304;
    table[127 * 1024 + 1023] = 0xFFFFFFFF;
    Form1->Save2Click();
    bytes = ReadBytes(name);
    QCOMPARE(bytes.size(), qsizetype{528384});
    QCOMPARE(CountAt(bytes, 0), 1u);
    QCOMPARE(CountAt(bytes, 1024 + 5), 0x01020304u);
    QCOMPARE(CountAt(bytes, 127 * 1024 + 1023), 0xFFFFFFFFu);
    // Row 128 is the file's last 4096 bytes; it stays zero even though the count just before it is
    // all ones.
    QCOMPARE(bytes.right(4096).count('\0'), qsizetype{4096});  // row 128
    // No message box came up during either save.
    QVERIFY(f.messages.empty());
  }

  // A name without an extension is written as it is; no ".big" is added.
  void nameIsUsedAsTyped() {
    UiFixture f;
    QVERIFY(f.Start());
    const QString name = f.File(QStringLiteral("no extension"));
    Form1->ChooseSaveFileName = [&] { return name; };
    Form1->Save2Click();
    QVERIFY(QFile::exists(name));
    QVERIFY(!QFile::exists(name + ".big"));
    QCOMPARE(Form1->StatusBar1->currentMessage(), Saved(name));
  }

  // One row fails at opening because the folder is absent, the other at writing because /dev/full
  // reports a full disk; each message is the error text followed directly by the path.
  void failuresAreShownAndNotReportedAsSaved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("cannot open") << QStringLiteral("/nonexistent-folder/x.big")
                                 << QStringLiteral("Error open file/nonexistent-folder/x.big");
    QTest::newRow("disk full") << QStringLiteral("/dev/full")
                               << QStringLiteral("Error write file/dev/full");
  }

  void failuresAreShownAndNotReportedAsSaved() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    // Systems without /dev/full cannot show the write failure, so that row is skipped.
    if (name == "/dev/full" && !QFile::exists(name)) QSKIP("no /dev/full here");
    UiFixture f;
    QVERIFY(f.Start());
    // A known status text proves a failure leaves the status bar alone rather than reporting the
    // file as saved.
    Form1->StatusBar1->showMessage(QStringLiteral("before"));
    Form1->ChooseSaveFileName = [&] { return name; };
    Form1->Save2Click();
    QCOMPARE(f.messages.size(), std::size_t{1});
    QCOMPARE(f.messages[0].first, MessageKind::Message);
    QCOMPARE(f.messages[0].second, message);
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("before"));
  }

  // An empty name from the chooser counts as cancel: nothing is written and no message appears.
  void cancelWritesNothing() {
    UiFixture f;
    QVERIFY(f.Start());
    Form1->StatusBar1->showMessage(QStringLiteral("before"));
    bool asked = false;
    Form1->ChooseSaveFileName = [&] {
      asked = true;
      return QString();
    };
    SelectionDragging = true;
    // Through the menu's shortcut, as the user would.
    Form1->activateWindow();
    // The Ctrl+S shortcut reaches the window only once it is active, hence the activation and the
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(asked);
    QVERIFY(!SelectionDragging);
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("before"));
    // The one file the fixture directory is expected to hold after start, so any saved file would
    // show up here.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{"isotopes.ini"});
    QVERIFY(f.messages.empty());
  }

  // The chooser answers empty, so Save2Click only prepares the dialog, and its settings can be
  // read afterwards.
  void saveDialogSetUp() {
    UiFixture f;
    QVERIFY(f.Start());
    Form1->ChooseSaveFileName = [] { return QString(); };
    Form1->Save2Click();
    QFileDialog* d = Form1->SaveDialog1;
    QCOMPARE(d->nameFilters(), QStringList{"Mossbauer spectra files (*.big)"});
    QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
    // No overwrite confirmation and no default suffix agree with the silent overwrite and the
    // name-as-typed tests above.
    QVERIFY(d->testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(d->defaultSuffix().isEmpty());

    // The pattern lists both spellings of the extension.
    for (const char* file : {"a.BIG", "b.big", "c.txt", "d.bigger"}) f.WriteFile(file, "x");
    // Only a.BIG and b.big should pass the filter: c.txt has another extension, and d.bigger only
    // starts with "big".
    d->setDirectory(f.dir.path());
    d->show();
    auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(view);
    // The list is filled after the directory is read, which happens later than show(), so the
    // count is waited for.
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
    QStringList shown;
    for (int row = 0; row < 2; ++row)
      shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
    // Sorted so the comparison does not depend on the order the view shows.
    shown.sort();
    QCOMPARE(shown, (QStringList{"a.BIG", "b.big"}));
    d->hide();
  }
};

VX_UI_TEST_MAIN(SaveTest)
#include "SaveTest.moc"
