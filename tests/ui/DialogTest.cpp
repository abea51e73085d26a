// The numeric edit boxes of both windows and the two dialogs' behaviour.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "UiTestSupport.h"
#include "ui/Audio.h"
#include "ui/EditEvents.h"
#include "ui/Settings.h"
#include "ui/Unit1.h"

namespace {

// Replaces an edit's text by typing, key by key.
void Type(QLineEdit* edit, const QString& keys) {
  // Selecting everything and sending one Backspace empties the edit first, so the typed keys
  // replace the old text. The Backspace also passes through the edit's key filter, so a filter
  // must let it through for any row to work.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  for (const QChar c : keys) {
    // Characters below 128 go through QTest as real key presses. Others, such as 'é' or '±' in the
    // "beyond ASCII" row, are sent as a bare KeyPress with Qt::Key_unknown, so a filter can judge
    // them only by their text.
    if (c.unicode() < 128) {
      QTest::keyClick(edit, c.toLatin1());
    } else {
      // A key of a national layout, which QTest cannot type itself.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(edit, &press);
    }
  }
}

void Show(QWidget* window) {
  window->show();
  window->activateWindow();
  // Waits until the window is really active, so that later key clicks and focus checks reach it
  // rather than a window in the background.
  QVERIFY(QTest::qWaitForWindowActive(window));
}

}  // namespace

class DialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row names an edit, the keys typed into it and the text that must remain. DPP edits keep
  // digits only, so "1.5-,0" leaves "150". main3 turns a point into a comma, so "2.5" shows "2,5".
  // main4 keeps the comma but drops the minus and the 'e', so "-0,25e" leaves "0,25".
  void keyFiltersOfTheEdits_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("DPP: letters are never shown") << "dpp1"
                                                  << "1a2"
                                                  << "12";
    QTest::newRow("DPP: point, minus and comma") << "dpp4"
                                                 << "1.5-,0"
                                                 << "150";
    QTest::newRow("DPP: beyond ASCII") << "dpp2" << QString::fromUtf8("4é±2") << "42";
    QTest::newRow("bound: letters") << "main1"
                                    << "1x0"
                                    << "10";
    QTest::newRow("bound: point") << "main2"
                                  << "6.5"
                                  << "65";
    QTest::newRow("background: point becomes comma") << "main3"
                                                     << "2.5"
                                                     << "2,5";
    QTest::newRow("factor: comma stays, minus goes") << "main4"
                                                     << "-0,25e"
                                                     << "0,25";
  }

  void keyFiltersOfTheEdits() {
    QFETCH(QString, edit);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    UiFixture f;
    QVERIFY(f.Start());
    // edits.at throws for a name missing from this map, so a misspelt row fails the test instead
    // of typing into nothing.
    const std::map<QString, QLineEdit*> edits = {
        {"dpp1", FormSettings->Edit1}, {"dpp2", FormSettings->Edit2}, {"dpp4", FormSettings->Edit4},
        {"main1", Form1->Edit1},       {"main2", Form1->Edit2},       {"main3", Form1->Edit3},
        {"main4", Form1->Edit4},
    };
    QLineEdit* box = edits.at(edit);
    Type(box, keys);
    QCOMPARE(box->text(), shown);
  }

  void otherKeysKeepTheirEffect_data() {
    QTest::addColumn<QString>("edit");
    // Unlike the filter rows, this list covers all eight edits, dpp3 included.
    for (const char* e : {"dpp1", "dpp2", "dpp3", "dpp4", "main1", "main2", "main3", "main4"})
      QTest::newRow(e) << e;
  }

  // Starting from "40": Ctrl+A selects all, and "300" replaces it. Home and Delete then remove the
  // first digit, leaving "00". The second Ctrl+A must select rather than type an 'a', and a Delete
  // with empty text must still delete.
  void otherKeysKeepTheirEffect() {
    // Keys that type no printable character: Qt hands some of them over with a
    // control character as their text, which no key filter may swallow.
    QFETCH(QString, edit);
    UiFixture f;
    QVERIFY(f.Start());
    const std::map<QString, QLineEdit*> edits = {
        {"dpp1", FormSettings->Edit1}, {"dpp2", FormSettings->Edit2}, {"dpp3", FormSettings->Edit3},
        {"dpp4", FormSettings->Edit4}, {"main1", Form1->Edit1},       {"main2", Form1->Edit2},
        {"main3", Form1->Edit3},       {"main4", Form1->Edit4},
    };
    QLineEdit* box = edits.at(edit);
    // Sends only a KeyPress with a chosen text, the way a platform delivers shortcuts, so the
    // filter sees the control character that QTest would not produce.
    auto press = [box](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
      QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
      QCoreApplication::sendEvent(box, &event);
    };
    box->setText(QStringLiteral("40"));
    // If the filter swallowed the "\x01" press, nothing would be selected and the typing below
    // would give "40300" instead of "300".
    press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));  // select all
    QTest::keyClicks(box, QStringLiteral("300"));
    QCOMPARE(box->text(), QStringLiteral("300"));
    QTest::keyClick(box, Qt::Key_Home);
    // "\x7f" is the DEL control character that some platforms attach to the Delete key.
    press(Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QCOMPARE(box->text(), QStringLiteral("00"));
    // The same shortcut as a platform that sends the letter itself.
    press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    // Checking the selection shows the shortcut took effect; a filter that dropped the letter 'a'
    // would leave nothing selected.
    QCOMPARE(box->selectedText(), QStringLiteral("00"));
    press(Qt::Key_Delete, Qt::NoModifier, QString());
    QCOMPARE(box->text(), QString());
    // An empty message list means no conversion error was raised along the way.
    QVERIFY(f.messages.empty());
  }

  // The stored value starts at 6. Any text that differs from it turns the edit to the changed
  // colour, and typing "6" again restores the window colour. The value itself changes only when
  // the edit is committed.
  void dppEditColourFollowsTheStoredValue() {
    UiFixture f;
    QVERIFY(f.Start());
    QLineEdit* e = FormSettings->Edit1;
    Type(e, "7");
    QCOMPARE(EditColor(e), ChangedColor());
    QCOMPARE(FormSettings->MinPulseHeight, 6);  // not stored while typing
    Type(e, "6");
    QCOMPARE(EditColor(e), WindowColor());
    Type(e, "7");
    // Calling the exit handler directly commits the edit without any change of focus.
    FormSettings->Edit1Exit();
    QCOMPARE(FormSettings->MinPulseHeight, 7);
    QCOMPARE(EditColor(e), WindowColor());
  }

  // "007" commits as 7, and the edit is rewritten to "7". Both Return and the keypad Enter commit.
  void enterCommitsWithoutLeadingZeros() {
    UiFixture f;
    QVERIFY(f.Start());
    Type(FormSettings->Edit2, "007");
    QCOMPARE(EditColor(FormSettings->Edit2), ChangedColor());
    QTest::keyClick(FormSettings->Edit2, Qt::Key_Return);
    QCOMPARE(FormSettings->MinPulseDuration, 7);
    QCOMPARE(FormSettings->Edit2->text(), QStringLiteral("7"));
    QCOMPARE(EditColor(FormSettings->Edit2), WindowColor());
    Type(FormSettings->Edit4, "1000");
    QTest::keyClick(FormSettings->Edit4, Qt::Key_Enter);
    QCOMPARE(FormSettings->LPF_Hz, 1000.0f);
    QCOMPARE(FormSettings->Edit4->text(), QStringLiteral("1000"));
    QVERIFY(f.messages.empty());
  }

  // An empty field cannot convert. It raises one error naming the text in quotes, keeps the old
  // value 25, and leaves both the text and the changed colour as they were.
  void conversionErrorKeepsFieldTextAndColour() {
    UiFixture f;
    QVERIFY(f.Start());
    QLineEdit* e = FormSettings->Edit3;
    Type(e, "3");
    QCOMPARE(EditColor(e), ChangedColor());
    Type(e, "");
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(f.messages.size(), std::size_t{1});
    QCOMPARE(f.messages[0].first, MessageKind::Error);
    QCOMPARE(f.messages[0].second, QStringLiteral("'' is not a valid integer value"));
    QCOMPARE(FormSettings->MaxPulseDuration, 25);
    QCOMPARE(e->text(), QString());
    QCOMPARE(EditColor(e), ChangedColor());

    // Digits beyond 32 bits do not convert either.
    Type(e, "99999999999");
    // 99999999999 is larger than 2147483647, the largest 32-bit signed integer, so it is refused
    // like text.
    FormSettings->Edit3Exit();
    QCOMPARE(f.messages.size(), std::size_t{2});
    QCOMPARE(f.messages[1].second, QStringLiteral("'99999999999' is not a valid integer value"));
    QCOMPARE(FormSettings->MaxPulseDuration, 25);
  }

  // Tab moves the focus to Edit2, and losing focus commits Edit1. QTRY_VERIFY waits for the focus
  // change to be processed.
  void leavingAnEditCommitsIt() {
    UiFixture f;
    QVERIFY(f.Start());
    Show(FormSettings);
    FormSettings->Edit1->setFocus();
    Type(FormSettings->Edit1, "9");
    QTest::keyClick(FormSettings->Edit1, Qt::Key_Tab);
    QTRY_VERIFY(FormSettings->Edit2->hasFocus());
    QCOMPARE(FormSettings->MinPulseHeight, 9);
  }

  // Activating the main window must hide each dialog in turn.
  void dialogsHideWhenTheMainWindowIsActivated() {
    UiFixture f;
    QVERIFY(f.Start());
    for (QWidget* dialog :
         {static_cast<QWidget*>(FormSettings), static_cast<QWidget*>(FormAudio)}) {
      Show(dialog);
      Form1->activateWindow();
      QTRY_VERIFY(dialog->isHidden());
      // Only hidden: the object and its state live on.
      QVERIFY(FormSettings && FormAudio);
    }
  }

  // Four ways of hiding the dialog are checked: Button1, Escape in the combo's line edit, Escape
  // on the button, and close(). A fifth key must leave the dialog open.
  void audioDialogHidesOnOkEscapeAndClose() {
    UiFixture f;
    QVERIFY(f.Start());
    Show(FormAudio);
    QTest::mouseClick(FormAudio->Button1, Qt::LeftButton);
    QVERIFY(FormAudio->isHidden());

    Show(FormAudio);
    // Emitting activated(1) stands for a user picking entry 1 without opening the popup. The pick
    // sets AudioDevice at once but stays pending, and Escape must not undo it.
    emit FormAudio->ComboBox1->activated(1);
    QTest::keyClick(FormAudio->ComboBox1->lineEdit(), Qt::Key_Escape);
    QVERIFY(FormAudio->isHidden());
    QVERIFY(FormAudio->DeviceChangePending);  // the pick stays
    QCOMPARE(FormSettings->AudioDevice, 1);

    Show(FormAudio);
    QTest::keyClick(FormAudio->Button1, Qt::Key_Escape);
    QVERIFY(FormAudio->isHidden());

    Show(FormAudio);
    // close() returns true because the close is accepted, yet the dialog is only hidden.
    QVERIFY(FormAudio->close());
    QVERIFY(FormAudio->isHidden());
    QVERIFY(FormAudio);

    // Other keys keep their effect; the dialog stays.
    Show(FormAudio);
    QTest::keyClick(FormAudio->ComboBox1->lineEdit(), Qt::Key_X);
    QVERIFY(FormAudio->isVisible());
  }

  // Escape must neither close the DPP dialog nor revert the edit, which still shows its initial
  // "6".
  void dppDialogIgnoresEscape() {
    UiFixture f;
    QVERIFY(f.Start());
    Show(FormSettings);
    QTest::keyClick(FormSettings->Edit1, Qt::Key_Escape);
    QVERIFY(FormSettings->isVisible());
    QCOMPARE(FormSettings->Edit1->text(), QStringLiteral("6"));
  }

  // WindowCounts is set to 3 by hand so that the reset is visible. Committing Emin as 150 must
  // bring TotalPulses, TotalTime and WindowCounts all back to zero.
  void activityBoundsRestartTheMeasurement() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(5, 300)));
    QVERIFY(f.Feed(Pulses(5, 300)));
    vx::Counters& c = Form1->Cycle.measurement.counters;
    c.WindowCounts = 3.0f;

    Type(Form1->Edit1, "150");
    QCOMPARE(EditColor(Form1->Edit1), ChangedColor());
    QTest::keyClick(Form1->Edit1, Qt::Key_Return);
    QCOMPARE(Form1->Cycle.activity.Emin, 150.0f);
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("150"));
    QCOMPARE(EditColor(Form1->Edit1), WindowColor());
    QCOMPARE(c.TotalPulses, 0u);
    QCOMPARE(c.TotalTime, 0.0f);
    QCOMPARE(c.WindowCounts, 0.0f);

    // Unchanged or not a number: the measurement restarts all the same, silently.
    QVERIFY(f.Feed(Pulses(5, 300)));
    // An empty Emax edit is committed on exit as 0 with no message. The counters restart, and the
    // empty text is left in place.
    Type(Form1->Edit2, "");
    Form1->Edit2Exit();
    QCOMPARE(c.TotalPulses, 0u);
    QCOMPARE(Form1->Cycle.activity.Emax, 0.0f);
    QCOMPARE(Form1->Edit2->text(), QString());
    QVERIFY(f.messages.empty());
  }

  // Background and slope commits do not restart the measurement: TotalPulses stays at 5. A lone
  // "," commits as 0 and stays shown as typed.
  void activityRatesKeepTheCount() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Feed(Pulses(5, 300)));
    Type(Form1->Edit3, "2.5");
    QCOMPARE(EditColor(Form1->Edit3), ChangedColor());
    QTest::keyClick(Form1->Edit3, Qt::Key_Return);
    QCOMPARE(Form1->Cycle.activity.bckg, 2.5f);
    QCOMPARE(Form1->Edit3->text(), QStringLiteral("2,5"));
    QCOMPARE(EditColor(Form1->Edit3), WindowColor());
    Type(Form1->Edit4, ",");
    Form1->Edit4Exit();
    QCOMPARE(Form1->Cycle.activity.slope, 0.0f);
    QCOMPARE(Form1->Edit4->text(), QStringLiteral(","));
    QCOMPARE(Form1->Cycle.measurement.counters.TotalPulses, 5u);
  }

  // The 43-digit number is about 1.2e42, beyond the float maximum of about 3.4e38. The previous
  // value 2 must stay, the text stays, and no message appears.
  void ratesBeyondSinglePrecisionDoNotConvert() {
    UiFixture f;
    QVERIFY(f.Start());
    const QString huge = QStringLiteral("1234567890123456789012345678901234567890123");
    // Each edit is paired with a pointer to the field it commits to, so one loop checks both
    // rates.
    for (auto [edit, value] : {std::pair{Form1->Edit3, &Form1->Cycle.activity.bckg},
                               std::pair{Form1->Edit4, &Form1->Cycle.activity.slope}}) {
      Type(edit, "2");
      QTest::keyClick(edit, Qt::Key_Return);
      QCOMPARE(*value, 2.0f);
      Type(edit, huge);
      QTest::keyClick(edit, Qt::Key_Return);
      QCOMPARE(*value, 2.0f);
      QCOMPARE(edit->text(), huge);
    }
    QVERIFY(f.messages.empty());
  }
};

// Supplies main() for this test class.
VX_UI_TEST_MAIN(DialogTest)
#include "DialogTest.moc"
