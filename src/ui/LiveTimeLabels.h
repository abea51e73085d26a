#pragma once

class QGroupBox;
class QLabel;
class QWidget;

namespace vx {
struct ActivityState;
struct Measurement;
}  // namespace vx

// The live-time readouts of the main window: "LiveTime" and "Dead time" in the
// free end of the counting-statistics row, the average rate per live second in
// the free end of the row above, and the activity per live second just under
// the activity group, shown with it. The labels belong to their parents.
// User-interface thread only.
class LiveTimeLabels {
 public:
  LiveTimeLabels(QWidget* client, QGroupBox* activityGroup);

  // Run with the counting-statistics refresh of every spectrum drawing.
  void Refresh(const vx::Measurement& m, const vx::ActivityState& activity);

  QLabel* LiveTime;
  QLabel* DeadTime;
  QLabel* CorrectedRate;
  QLabel* CorrectedActivity;

 private:
  QGroupBox* activityGroup_;
};
