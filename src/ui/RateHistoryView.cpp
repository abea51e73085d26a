/*
 * Keeps a per-buffer record of detection counts and draws it as a chart in a tool window.
 * BeforeDetect snapshots the total pulse count and, with a valid selection, the counts in the
 * selected range. AfterDetect subtracts those snapshots to get the buffer's own counts and stores
 * them in history_ with the buffer's real and live time. The two calls must therefore bracket each
 * detection. Draw renders the history through QImageSurface into a cached image, which the
 * PaintBox then shows.
 */
#include "ui/RateHistoryView.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QResizeEvent>

#include "acquisition/AcquisitionCycle.h"
#include "display/SelectionState.h"
#include "ui/PaintBox.h"
#include "ui/QImageSurface.h"

RateHistoryView::RateHistoryView(QWidget* owner, const vx::AcquisitionCycle& cycle,
                                 const vx::SelectionState& selection, QMenu* viewMenu)
    : QWidget(owner, Qt::Tool), cycle_(cycle), selection_(selection) {
  setWindowTitle(QStringLiteral("Count-rate history"));
  box_ = new PaintBox(this);
  resize(640, 220);
  Action = viewMenu->addAction(QStringLiteral("Count-rate history"));
  Action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  // AfterDetect skips drawing while the window is hidden, so showing it through the menu or Ctrl+H
  // draws at once.
  connect(Action, &QAction::triggered, this, [this] {
    show();
    raise();
    Draw();
  });
}

void RateHistoryView::BeforeDetect() {
  totalBefore_ = cycle_.measurement.counters.TotalPulses;
  // The selection's counts are read only while a valid selection exists; AfterDetect checks
  // validity again.
  if (selection_.IsValid())
    selectionBefore_ = vx::CountsIn(cycle_.measurement.SpectrumHistogram(),
                                    selection_.SelectionBegin, selection_.SelectionEnd);
}

void RateHistoryView::AfterDetect() {
  vx::RatePoint p;
  // Buffers are numbered from 1 in the order of detection.
  p.Buffer = ++buffers_;
  const vx::BufferLiveTime& live = cycle_.lastBufferLiveTime();
  p.RealTime = live.RealTime;
  p.LiveTime = live.LiveTime;
  p.Total = cycle_.measurement.counters.TotalPulses - totalBefore_;
  if (selection_.IsValid()) {
    // The buffer's counts in the selection are the difference from the snapshot taken by
    // BeforeDetect.
    p.InSelection = static_cast<std::uint32_t>(vx::CountsIn(cycle_.measurement.SpectrumHistogram(),
                                                            selection_.SelectionBegin,
                                                            selection_.SelectionEnd) -
                                               selectionBefore_);
  }
  history_.Add(p);
  if (isVisible()) Draw();
}

void RateHistoryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The PaintBox always covers the whole window, and the picture is redrawn at the new size.
  box_->setGeometry(0, 0, width(), height());
  Draw();
}

void RateHistoryView::Draw() {
  // The image is reallocated only when the box size changes; a zero-sized box gives a null image,
  // and then nothing is drawn.
  if (picture_.size() != box_->size()) picture_ = QImage(box_->size(), QImage::Format_RGB32);
  if (picture_.isNull()) return;
  {
    // The inner scope ends the surface, and its painter, before SetPicture shows the image.
    QImageSurface surface(picture_, font());
    vx::DrawRateHistory(surface, history_);
  }
  box_->SetPicture(picture_);
}
