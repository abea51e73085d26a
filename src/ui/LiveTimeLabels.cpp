#include "ui/LiveTimeLabels.h"

#include <QGroupBox>
#include <QLabel>

#include "display/LiveTimeReadout.h"
#include "ui/FormControls.h"

namespace {

constexpr int kStatisticsRowTop = 40;
constexpr int kTopRowTop = 8;

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

LiveTimeLabels::LiveTimeLabels(QWidget* client, QGroupBox* activityGroup) {
  LiveTime = MakeLabel(client, QStringLiteral("LiveTime: 0.0 [s]"), 808, kStatisticsRowTop);
  DeadTime = MakeLabel(client, QStringLiteral("Dead time: 0.0 %"), 936, kStatisticsRowTop);
  CorrectedRate = MakeLabel(client, QStringLiteral("AvgCountSpeed (live): ---"), 832, kTopRowTop);
  // The activity group is full: the activity per live second goes just under
  // it, on a white ground over the plot, shown with the group.
  CorrectedActivity =
      MakeLabel(client, QStringLiteral("A (live time) = ---"), activityGroup->x() + 8,
                activityGroup->y() + activityGroup->height() + 2);
  CorrectedActivity->setAutoFillBackground(true);
  CorrectedActivity->setStyleSheet(QStringLiteral("background: white;"));
  CorrectedActivity->setVisible(activityGroup->isVisibleTo(client));
  activityGroup_ = activityGroup;
}

void LiveTimeLabels::Refresh(const vx::Measurement& m, const vx::ActivityState& activity) {
  const vx::LiveTimeTexts t = vx::RefreshLiveTime(m, activity);
  SetCaption(LiveTime, Text(t.LiveTime));
  SetCaption(DeadTime, Text(t.DeadTime));
  SetCaption(CorrectedRate, Text(t.CorrectedRate));
  SetCaption(CorrectedActivity, Text(t.CorrectedActivity));
  CorrectedActivity->setVisible(activityGroup_->isVisibleTo(activityGroup_->parentWidget()));
  // The warning colour is the readout's own: red text, kept when the palette changes.
  DeadTime->setStyleSheet(t.Warning ? QStringLiteral("color: #c00000;") : QString());
  LiveTime->setStyleSheet(DeadTime->styleSheet());
  DeadTime->setToolTip(Text(t.ToolTip));
  LiveTime->setToolTip(Text(t.ToolTip));
}
