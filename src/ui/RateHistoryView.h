#pragma once
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "display/RateHistory.h"

class PaintBox;
class QAction;
class QMenu;

namespace vx {
class AcquisitionCycle;
struct SelectionState;
}  // namespace vx

// View > "Count-rate history": a small window with the strip chart of the
// counts per second of the last detected buffers, total and in the selection.
// It records every detected buffer whether shown or not, and draws when shown.
// User-interface thread only; the window is owned by its parent's children.
class RateHistoryView : public QWidget {
 public:
  RateHistoryView(QWidget* owner, const vx::AcquisitionCycle& cycle,
                  const vx::SelectionState& selection, QMenu* viewMenu);

  // Around the detection of a buffer: notes the counts before it, then adds
  // the buffer's counts to the history and redraws.
  void BeforeDetect();
  void AfterDetect();

  const vx::RateHistory& History() const { return history_; }
  QAction* Action = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Draw();

  const vx::AcquisitionCycle& cycle_;
  const vx::SelectionState& selection_;
  vx::RateHistory history_;
  PaintBox* box_ = nullptr;
  QImage picture_;
  std::int64_t buffers_ = 0;
  std::uint32_t totalBefore_ = 0;
  std::uint64_t selectionBefore_ = 0;
};
