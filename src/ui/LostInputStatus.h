#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// The input the open device had to drop because the program did not take it
// in time, as the main window's status bar tells it: "Error=" and the frames
// lost while it happens, the opening message again once nothing more is lost.
// User-interface thread only.
class LostInputStatus {
 public:
  // A device was opened: its count starts from 0 again.
  void Opened();
  // At each buffer, with the device's count since it was opened: the frames
  // dropped just before this buffer. A count that went back (the device was
  // reopened elsewhere) is no loss.
  std::uint64_t Take(std::uint64_t lostSinceOpen);
  // True once, at the first buffer that lost nothing after the status bar
  // said input was lost.
  bool Recovered(std::uint64_t lost);
  // The status text for a buffer that lost `lost` frames; none when it lost none.
  std::optional<QString> Report(std::uint64_t lost);

 private:
  std::uint64_t seen_ = 0;  // the device's count at the previous buffer
  bool shown_ = false;      // the status bar says input was lost
};
