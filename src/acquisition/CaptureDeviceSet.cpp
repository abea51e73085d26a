#include "acquisition/CaptureDeviceSet.h"

#include "common/Format.h"

namespace vx {

CaptureDeviceSet::CaptureDeviceSet(std::vector<std::unique_ptr<CaptureDevice>> backends)
    : backends_(std::move(backends)) {
  // The list is taken once: devices that appear later are listed at the next start.
  for (const auto& b : backends_) counts_.push_back(b->DeviceNames().size());
}

CaptureDeviceSet::~CaptureDeviceSet() {
  Close();
}

std::vector<std::string> CaptureDeviceSet::DeviceNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < backends_.size(); ++i) {
    auto part = backends_[i]->DeviceNames();
    part.resize(counts_[i]);
    names.insert(names.end(), part.begin(), part.end());
  }
  return names;
}

CaptureOpenResult CaptureDeviceSet::Open(std::int32_t device, CaptureSink& sink) {
  Close();
  if (device == kDefaultInputDevice) {
    for (std::size_t i = 0; i < backends_.size(); ++i) {
      if (counts_[i] == 0) continue;
      CaptureOpenResult r = backends_[i]->Open(kDefaultInputDevice, sink);
      if (r.ok) open_ = backends_[i].get();
      return r;
    }
    return {false, "There is no input device.", {}};
  }
  std::int64_t local = device;
  for (std::size_t i = 0; i < backends_.size() && local >= 0; ++i) {
    if (local < static_cast<std::int64_t>(counts_[i])) {
      CaptureOpenResult r = backends_[i]->Open(static_cast<std::int32_t>(local), sink);
      if (r.ok) open_ = backends_[i].get();
      return r;
    }
    local -= static_cast<std::int64_t>(counts_[i]);
  }
  std::size_t total = 0;
  for (std::size_t c : counts_) total += c;
  return {false,
          Format("There is no input device number %d (%zu input device%s found).", device, total,
                 total == 1 ? "" : "s"),
          {}};
}

bool CaptureDeviceSet::Queue(std::span<std::int16_t> stereoFrames) {
  return open_ && open_->Queue(stereoFrames);
}

void CaptureDeviceSet::Stop() {
  if (open_) open_->Stop();
}

void CaptureDeviceSet::Close() {
  if (open_) open_->Close();
  open_ = nullptr;
}

bool CaptureDeviceSet::IsOpen() const {
  return open_ && open_->IsOpen();
}

}  // namespace vx
