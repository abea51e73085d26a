/*
 * Turns the device's cumulative lost-frame count into a per-buffer loss and remembers whether a
 * loss message is on show, for a one-time recovery signal.
 */
#include "ui/LostInputStatus.h"

#include "common/Constants.h"

void LostInputStatus::Opened() {
  seen_ = 0;
  shown_ = false;
}

std::uint64_t LostInputStatus::Take(std::uint64_t lostSinceOpen) {
  // Example: seen_ 100 and a count of 130 give 30 lost; a count of 20 gives 0 lost, and 20 becomes
  // the new base.
  const std::uint64_t lost = lostSinceOpen > seen_ ? lostSinceOpen - seen_ : 0;
  seen_ = lostSinceOpen;
  return lost;
}

bool LostInputStatus::Recovered(std::uint64_t lost) {
  if (!shown_ || lost != 0) return false;
  shown_ = false;
  return true;
}

std::optional<QString> LostInputStatus::Report(std::uint64_t lost) {
  if (lost == 0) return std::nullopt;
  shown_ = true;
  return QStringLiteral(
             "Error=%1 frames (%2 s) of input were lost: the program did not keep up with the "
             "device (%3 frames since it was opened).")
      .arg(lost)
      .arg(static_cast<double>(lost) / vx::kSampleRate, 0, 'f', 2)
      .arg(seen_);
}
