// The window's drawing surface against the canvas rules that the drawing code
// (and its recording surface in the core tests) assumes, pixel by pixel.
#include <QFontMetrics>
#include <QImage>
#include <functional>
#include <vector>

#include "UiTestSupport.h"
#include "display/SignalMonitor.h"
#include "ui/FormControls.h"
#include "ui/QImageSurface.h"

namespace {

// Pictures as text: one character per pixel.
QRgb ColorOf(char c) {
  // Unknown characters, including '.', map to white.
  switch (c) {
    case '#':
      return qRgb(0, 0, 0);
    case 'r':
      return qRgb(255, 0, 0);
    case 'b':
      return qRgb(0, 0, 255);
    case 'g':
      return qRgb(128, 128, 128);
    default:
      return qRgb(255, 255, 255);
  }
}

char CharOf(QRgb rgb) {
  for (char c : {'#', 'r', 'b', 'g', '.'}) {
    // The alpha byte is forced to opaque before comparing, so alpha never causes a mismatch. Any
    // colour outside the five, such as an antialiased grey, becomes '?' and fails the comparison
    // visibly.
    if (ColorOf(c) == (rgb | 0xff000000u)) return c;
  }
  return '?';
}

QStringList Picture(const QImage& image) {
  QStringList rows;
  for (int y = 0; y < image.height(); ++y) {
    QString row;
    for (int x = 0; x < image.width(); ++x) row += QLatin1Char(CharOf(image.pixel(x, y)));
    rows << row;
  }
  return rows;
}

QImage WhiteImage(int width, int height) {
  // RGB32 has no alpha, so every pixel starts opaque white.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The expected picture also sets the image size: its first row's length gives the width and its
// row count the height.
struct Case {
  const char* name;
  std::function<void(vx::Surface&)> draw;
  QStringList expected;
};

// The rectangle of the dark pixels of `image`; empty when there are none.
QRect DarkPixels(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Grey below 200 counts as ink; pale antialiased edges are left out. OR-ing into an empty
      // QRect yields the first pixel's rectangle.
      if (qGray(image.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

}  // namespace

class QImageSurfaceTest : public QObject {
  Q_OBJECT

 private slots:
  void canvasRules() {
    using vx::PenStyle;
    const Case cases[] = {
        {"a line leaves out its end pixel",
         [](vx::Surface& s) {
           s.MoveTo(1, 1);
           s.LineTo(5, 1);
         },
         {"........", ".####...", "........"}},
        {"leftwards: the start is drawn, the end left out",
         [](vx::Surface& s) {
           s.MoveTo(5, 1);
           s.LineTo(1, 1);
         },
         {"........", "..####..", "........"}},
        {"upwards likewise",
         [](vx::Surface& s) {
           s.MoveTo(1, 4);
           s.LineTo(1, 0);
         },
         {"....", ".#..", ".#..", ".#..", ".#.."}},
        {"a diagonal",
         [](vx::Surface& s) {
           s.MoveTo(0, 0);
           s.LineTo(4, 4);
         },
         {"#....", ".#...", "..#..", "...#.", "....."}},
        {"a shallow slope steps at the half",
         [](vx::Surface& s) {
           // From (0,0) to (6,2): x 0..1 on row 0, x 2..4 on row 1, x 5 on row 2, and the end x 6
           // is left out.
           s.MoveTo(0, 0);
           s.LineTo(6, 2);
         },
         {"##.....", "..###..", ".....#."}},
        {"a polyline: each corner once, the last point left out",
         [](vx::Surface& s) {
           s.SetPenColor(vx::colors::Red);
           s.MoveTo(0, 3);
           // (0,3) to (3,3) draws x 0..2. The next segment starts at its corner and draws y 3..1,
           // and the last draws x 3..5 on row 0.
           s.LineTo(3, 3);
           s.LineTo(3, 0);
           s.LineTo(6, 0);
         },
         {"...rrr.", "...r...", "...r...", "rrrr..."}},
        {"a line to its own start draws nothing",
         [](vx::Surface& s) {
           s.MoveTo(2, 1);
           s.LineTo(2, 1);
         },
         {"....", "....", "...."}},
        {"dotted: every other pixel, running on through a polyline",
         [](vx::Surface& s) {
           // The first segment gives pixels 0..8 with the even ones drawn. The next segment
           // continues with 9, 10, 11 down x 9, so only (9,1) is drawn.
           s.SetPenStyle(PenStyle::Dotted);
           s.MoveTo(0, 0);
           s.LineTo(9, 0);
           s.LineTo(9, 3);
           s.MoveTo(0, 2);
           s.LineTo(4, 2);
         },
         {"#.#.#.#.#.", ".........#", "#.#.......", ".........."}},
        {"lines are cut at the edges",
         [](vx::Surface& s) {
           s.MoveTo(-3, 1);
           s.LineTo(100, 1);
           s.MoveTo(2, -50);
           s.LineTo(2, 50);
         },
         {"..#..", "#####", "..#.."}},
        {"rectangle: outline of left..right-1 x top..bottom-1, a fresh white brush inside",
         [](vx::Surface& s) {
           // Rectangle(1,1,6,5) outlines columns 1..5 and rows 1..4 and fills the inside with the
           // default white brush.
           s.FillRect(0, 0, s.Width(), s.Height(), vx::colors::Grey);
           s.Rectangle(1, 1, 6, 5);
         },
         {"ggggggg", "g#####g", "g#...#g", "g#...#g", "g#####g", "ggggggg"}},
        {"rectangle with a clear brush and a blue pen; the pen position stays",
         [](vx::Surface& s) {
           s.FillRect(0, 0, s.Width(), s.Height(), vx::colors::Grey);
           s.MoveTo(0, 0);
           s.SetPenColor(vx::colors::Blue);
           s.SetBrushStyle(vx::BrushStyle::Clear);
           s.Rectangle(2, 1, 5, 4);
           // The pen is still at (0,0) after Rectangle, so this draws x 0..1 on row 0.
           s.LineTo(2, 0);
         },
         {"bbgggg", "ggbbbg", "ggbgbg", "ggbbbg", "gggggg"}},
        {"rectangle with a solid red brush; a one pixel high one is all outline",
         [](vx::Surface& s) {
           s.SetBrushColor(vx::colors::Red);
           s.Rectangle(0, 0, 4, 4);
           // One row high (1..2), so columns 5..7 are all outline and nothing is filled.
           s.Rectangle(5, 1, 8, 2);
         },
         {"####....", "#rr#.###", "#rr#....", "####...."}},
        {"fill and pixels: right and bottom excluded, outside ignored",
         [](vx::Surface& s) {
           // The arguments are left, top, right and bottom with right and bottom excluded: x 1..2
           // on row 1 only, not a 3 x 2 block.
           s.FillRect(1, 1, 3, 2, vx::colors::Red);
           s.SetPixel(4, 2, vx::colors::Blue);
           s.SetPixel(-1, 0, vx::colors::Blue);
           s.SetPixel(5, 0, vx::colors::Blue);
         },
         {".....", ".rr..", "....b"}},
    };
    for (const Case& c : cases) {
      QImage image =
          WhiteImage(static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size()));
      {
        QImageSurface surface(image, FormFont());
        QCOMPARE(surface.Width(), image.width());
        QCOMPARE(surface.Height(), image.height());
        // The image is read only after the surface's scope has ended.
        c.draw(surface);
      }
      const QStringList got = Picture(image);
      QVERIFY2(got == c.expected,
               qPrintable(QStringLiteral("%1:\n%2").arg(QLatin1String(c.name), got.join('\n'))));
    }
  }

  void textAtItsTopLeftCorner() {
    const QFont font = FormFont();
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("8080");
    QImage image = WhiteImage(80, 40);
    vx::TextSize extent;
    {
      QImageSurface surface(image, font);
      // The extent is the font's advance width by its line height.
      extent = surface.TextExtent("8080");
      surface.SetBrushStyle(vx::BrushStyle::Clear);
      // (10,12) is the text's top-left corner, not its baseline.
      surface.TextOut(10, 12, "8080");
    }
    QCOMPARE(extent.w, metrics.horizontalAdvance(text));
    QCOMPARE(extent.h, metrics.height());
    const QRect ink = DarkPixels(image);
    QVERIFY(!ink.isEmpty());
    QVERIFY2(QRect(10, 12, extent.w, extent.h).contains(ink),
             qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                            .arg(ink.x())
                            .arg(ink.y())
                            .arg(ink.width())
                            .arg(ink.height())));
    // Transparent: the background around the glyphs stays white.
    QCOMPARE(image.pixel(10, 12), qRgb(255, 255, 255));

    // Under a solid brush the text's box is filled first.
    QImage boxed = WhiteImage(80, 40);
    {
      QImageSurface surface(boxed, font);
      surface.SetBrushColor(vx::colors::Red);
      surface.TextOut(10, 12, "8080");
    }
    QCOMPARE(boxed.pixel(10, 12), qRgb(255, 0, 0));
    // The filled box covers exactly the extent: its last corner is red, and one pixel past it on
    // either side is white.
    QCOMPARE(boxed.pixel(10 + extent.w - 1, 12 + extent.h - 1), qRgb(255, 0, 0));
    QCOMPARE(boxed.pixel(10 + extent.w, 12), qRgb(255, 255, 255));
    QCOMPARE(boxed.pixel(9, 12), qRgb(255, 255, 255));
  }

  void drawingLeavesAShownCopyAlone() {
    QImage image = WhiteImage(6, 3);
    // QImage copies share their pixels until one is written; drawing on `image` must leave this
    // copy untouched.
    const QImage shown = image;  // what a paint box still shows
    {
      QImageSurface surface(image, FormFont());
      surface.TextOut(0, 0, "8");
      surface.MoveTo(0, 1);
      surface.LineTo(6, 1);
    }
    QCOMPARE(Picture(shown), (QStringList{"......", "......", "......"}));
    QCOMPARE(Picture(image)[1], QStringLiteral("######"));
  }

  void nullImageIsANoOp() {
    QImage image;
    QImageSurface surface(image, FormFont());
    // A null image has no size, so every call below has nothing to draw on.
    QCOMPARE(surface.Width(), 0);
    surface.FillRect(0, 0, 10, 10, vx::colors::Red);
    surface.Rectangle(0, 0, 5, 5);
    surface.MoveTo(0, 0);
    surface.LineTo(5, 5);
    surface.SetPixel(0, 0, vx::colors::Red);
    surface.TextOut(0, 0, "0");
    // Measuring still works from the font alone.
    QVERIFY(surface.TextExtent("00").w > 0);
  }

  void monitorViewOnTheImage() {
    // A silent input is a straight line through the middle of the frame.
    QImage image = WhiteImage(60, 30);
    vx::PlotState plot;
    // 100 zero samples, more than the frame is wide.
    const std::vector<std::int16_t> silence(100, 0);
    {
      QImageSurface surface(image, FormFont());
      vx::DrawInputView(surface, plot, silence, vx::DppSettings{});
    }
    // Frame 21..39 x 5..25; 0 is drawn at (25 - 1) - (32768 * 18) / 65536 = 15,
    // the last point (x 38) being the end of the line.
    const QStringList got = Picture(image);
    for (int y = 0; y < 30; ++y) {
      const QString expected =
          y == 15 ? QString(21, '.') + QString(17, '#') + QString(22, '.') : QString(60, '.');
      QCOMPARE(got[y], expected);
    }
  }
};

VX_UI_TEST_MAIN(QImageSurfaceTest)
#include "QImageSurfaceTest.moc"
