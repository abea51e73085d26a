// View > "Count-rate history": the per-buffer counts behind the strip chart.
#include <QAction>
#include <QPushButton>
#include <QtTest>

#include "UiTestSupport.h"
#include "ui/RateHistoryView.h"
#include "ui/Unit1.h"

class RateHistoryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void valuesAreThePerBufferCounts() {
    UiFixture f;
    QVERIFY(f.Start());
    RateHistoryView& view = *Form1->RateHistory;
    QVERIFY(!view.isVisible());  // records while hidden
    for (int n : {10, 20, 5}) QVERIFY(f.Feed(Pulses(n, 500)));
    // A selection around the 500 line: its counts per buffer too.
    Selection.SelectionBegin = 490;
    Selection.SelectionEnd = 510;
    QVERIFY(f.Feed(Pulses(7, 500)));
    QVERIFY(f.Feed(Pulses(3, 800)));
    const auto& points = view.History().Points();
    QCOMPARE(points.size(), std::size_t{5});
    const std::uint32_t totals[] = {10, 20, 5, 7, 3};
    for (std::size_t k = 0; k < points.size(); ++k) {
      QCOMPARE(points[k].Buffer, static_cast<std::int64_t>(k + 1));
      QCOMPARE(points[k].Total, totals[k]);
      QCOMPARE(points[k].RealTime, 1.0);
      QVERIFY(points[k].LiveTime > 0.99 && points[k].LiveTime <= 1.0);
      QCOMPARE(points[k].InSelection.has_value(), k >= 3);
    }
    QCOMPARE(*points[3].InSelection, 7u);
    QCOMPARE(*points[4].InSelection, 0u);
    // Paused detection adds no buffer.
    QTest::mouseClick(Form1->Button7, Qt::LeftButton);
    QVERIFY(f.Feed(Pulses(4, 500)));
    QCOMPARE(points.size(), std::size_t{5});
    // Shown from the View menu, it draws the chart.
    view.Action->trigger();
    QVERIFY(view.isVisible());
    QTest::mouseClick(Form1->Button7, Qt::LeftButton);
    QVERIFY(f.Feed(Pulses(4, 500)));
    QCOMPARE(points.back().Total, 4u);
  }
};

VX_UI_TEST_MAIN(RateHistoryWindowTest)
#include "RateHistoryWindowTest.moc"
