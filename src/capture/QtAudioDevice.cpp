#include "capture/QtAudioDevice.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "capture/AudioInputList.h"
#include "common/Constants.h"
#include "common/Format.h"

namespace vx {

namespace {

QAudioFormat CaptureFormat() {
  QAudioFormat f;
  f.setSampleRate(kSampleRate);
  f.setChannelCount(2);
  f.setSampleFormat(QAudioFormat::Int16);
  return f;
}

// No data for this long from an open device means it has stopped delivering.
constexpr int kSilentDeviceMs = 2000;

}  // namespace

// Owns the QAudioSource on the worker thread: Qt delivers the input there.
class QtAudioRecorder : public QObject {
  Q_OBJECT

 public:
  explicit QtAudioRecorder(QtAudioDevice& owner) : owner_(owner) {}

  // Runs on the worker thread (invoked blocking from the caller's thread).
  Q_INVOKABLE QString Start(const QAudioDevice& device) {
    StopSource();
    source_ = new QAudioSource(device, CaptureFormat(), this);
    // A fifth of a second per read keeps latency low and the reads cheap.
    source_->setBufferSize(kBufferBytes / 5);
    input_ = source_->start();
    if (!input_ || source_->error() != QAudio::NoError) {
      const QString why = ErrorText(source_->error());
      StopSource();
      return why;
    }
    connect(input_, &QIODevice::readyRead, this, &QtAudioRecorder::Read);
    connect(source_, &QAudioSource::stateChanged, this, &QtAudioRecorder::StateChanged);
    sinceData_.start();
    failed_ = false;
    stalled_ = false;
    watchdog_ = new QTimer(this);
    connect(watchdog_, &QTimer::timeout, this, &QtAudioRecorder::Watch);
    watchdog_->start(500);
    return {};
  }

  Q_INVOKABLE void Stop() { StopSource(); }

 private:
  static QString ErrorText(QAudio::Error e) {
    switch (e) {
      case QAudio::OpenError:
        return QStringLiteral(
            "The device cannot be opened: it is in use, gone, or no sound server is reachable.");
      case QAudio::IOError:
        return QStringLiteral("The device stopped delivering sound (unplugged or gone).");
      case QAudio::UnderrunError:
        return QStringLiteral("The device delivered no sound.");
      case QAudio::FatalError:
        return QStringLiteral("The sound system failed; the device is no longer usable.");
      case QAudio::NoError:
        break;
    }
    return QStringLiteral("The device cannot record.");
  }

  void Read() {
    if (!input_) return;
    char chunk[16384];
    for (;;) {
      const qint64 n = input_->read(chunk, sizeof chunk);
      if (n <= 0) break;
      sinceData_.restart();
      stalled_ = false;
      owner_.Received(chunk, n);
    }
  }

  void StateChanged(QAudio::State state) {
    // Not from inside the source's own signal: failing deletes the source.
    if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError) {
      const QString why = ErrorText(source_->error());
      QMetaObject::invokeMethod(
          this, [this, why] { Fail(why); }, Qt::QueuedConnection);
    }
  }

  void Watch() {
    // Some backends set the error without a state change when the device goes.
    if (source_ && source_->error() != QAudio::NoError &&
        source_->error() != QAudio::UnderrunError) {
      Fail(ErrorText(source_->error()));
      return;
    }
    if (source_ && !stalled_ && sinceData_.elapsed() > kSilentDeviceMs) {
      stalled_ = true;
      owner_.Stalled(QStringLiteral("The device has delivered no sound for %1 seconds.")
                         .arg(kSilentDeviceMs / 1000)
                         .toStdString());
    }
  }

  void Fail(const QString& text) {
    if (failed_) return;
    failed_ = true;
    StopSource();
    owner_.Failed(text.toStdString());
  }

  void StopSource() {
    if (watchdog_) {
      watchdog_->stop();
      delete watchdog_;
      watchdog_ = nullptr;
    }
    // The source may go away on its own when its stream dies, taking its
    // input device with it; both are watched pointers for that reason.
    if (input_) disconnect(input_, nullptr, this, nullptr);
    if (source_) {
      disconnect(source_, nullptr, this, nullptr);
      source_->stop();
      source_->deleteLater();
    }
    source_ = nullptr;
    input_ = nullptr;
  }

  QtAudioDevice& owner_;
  QPointer<QAudioSource> source_;
  QPointer<QIODevice> input_;
  QTimer* watchdog_ = nullptr;
  QElapsedTimer sinceData_;
  bool failed_ = false;
  bool stalled_ = false;  // told the owner; cleared when data comes again
};

QtAudioDevice::QtAudioDevice(int listWaitMs) : devices_(std::make_unique<AudioInputList>()) {
  devices_->WaitUntilListed(listWaitMs);
  ring_.resize(static_cast<std::size_t>(2 * kSampleRate * kRingSeconds));
  thread_ = new QThread;
  thread_->setObjectName(QStringLiteral("sound input"));
  recorder_ = new QtAudioRecorder(*this);
  recorder_->moveToThread(thread_);
  QObject::connect(thread_, &QThread::finished, recorder_, &QObject::deleteLater);
  thread_->start();
}

QtAudioDevice::~QtAudioDevice() {
  Close();
  thread_->quit();
  thread_->wait();
  delete thread_;
}

std::vector<std::string> QtAudioDevice::DeviceNames() const {
  std::vector<std::string> names;
  for (const QAudioDevice& d : devices_->devices()) names.push_back(d.description().toStdString());
  return names;
}

std::vector<std::string> QtAudioDevice::DeviceIds() const {
  std::vector<std::string> ids;
  for (const QAudioDevice& d : devices_->devices()) ids.push_back(d.id().toStdString());
  return ids;
}

void QtAudioDevice::SetDeviceListListener(std::function<void()> listener) {
  QObject::disconnect(devices_.get(), &AudioInputList::Changed, nullptr, nullptr);
  if (listener) QObject::connect(devices_.get(), &AudioInputList::Changed, listener);
}

CaptureOpenResult QtAudioDevice::Open(std::int32_t device, CaptureSink& sink) {
  Close();
  QAudioDevice chosen;
  if (device == kDefaultInputDevice) {
    chosen = QMediaDevices::defaultAudioInput();
    if (chosen.isNull())
      return {false, "There is no default input device (is a sound server running?).", {}};
  } else if (const QList<QAudioDevice>& listed = devices_->devices();
             device >= 0 && device < listed.size()) {
    chosen = listed[device];
  } else {
    return {false,
            Format("There is no input device number %d (%d input device%s found).", device,
                   static_cast<int>(listed.size()), listed.size() == 1 ? "" : "s"),
            {}};
  }
  if (!chosen.isFormatSupported(CaptureFormat()))
    return {false, "The device cannot record 44100 Hz 16-bit stereo.", {}};

  {
    std::lock_guard lock(mutex_);
    sink_ = &sink;
    open_ = true;
    accepting_ = false;
    ringStart_ = ringSize_ = 0;
    queued_ = {};
    filled_ = 0;
    partialSize_ = 0;
  }
  QString why;
  QMetaObject::invokeMethod(recorder_, "Start", Qt::BlockingQueuedConnection,
                            Q_RETURN_ARG(QString, why), Q_ARG(QAudioDevice, chosen));
  if (!why.isEmpty()) {
    std::lock_guard lock(mutex_);
    open_ = false;
    sink_ = nullptr;
    return {false, why.toStdString(), {}};
  }
  CaptureOpenResult result{true, {}, {}};
  const int preferred = chosen.preferredFormat().sampleRate();
  if (preferred > 0 && preferred != kSampleRate)
    result.note = Format(
        "The device records at %d Hz; the sound server resamples it to 44100 Hz, which changes "
        "pulse shapes.",
        preferred);
  return result;
}

bool QtAudioDevice::Queue(std::span<std::int16_t> stereoFrames) {
  if (stereoFrames.size() != 2 * static_cast<std::size_t>(kBufferFrames)) return false;
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  queued_ = stereoFrames;
  filled_ = 0;
  accepting_ = true;
  DeliverLocked();
  return true;
}

void QtAudioDevice::Stop() {
  std::lock_guard lock(mutex_);
  queued_ = {};
  filled_ = 0;
  accepting_ = false;
  ringStart_ = ringSize_ = 0;
}

void QtAudioDevice::Close() {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
  }
  QMetaObject::invokeMethod(recorder_, "Stop", Qt::BlockingQueuedConnection);
  std::lock_guard lock(mutex_);
  open_ = false;
  accepting_ = false;
  sink_ = nullptr;
  queued_ = {};
  ringStart_ = ringSize_ = 0;
}

bool QtAudioDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::uint64_t QtAudioDevice::lostFrames() const {
  std::lock_guard lock(mutex_);
  return lost_ / 2;
}

void QtAudioDevice::Received(const char* bytes, qint64 count) {
  std::lock_guard lock(mutex_);
  if (!open_ || !accepting_) return;
  const std::size_t capacity = ring_.size();
  auto push = [&](std::int16_t sample) {
    if (ringSize_ == capacity) {
      // The caller has not taken a buffer for the whole ring: drop the oldest.
      ringStart_ = (ringStart_ + 1) % capacity;
      --ringSize_;
      ++lost_;
    }
    ring_[(ringStart_ + ringSize_) % capacity] = sample;
    ++ringSize_;
  };
  for (qint64 i = 0; i < count; ++i) {
    partial_[partialSize_++] = bytes[i];
    if (partialSize_ == 4) {
      std::int16_t frame[2];
      std::memcpy(frame, partial_, 4);  // little-endian PCM, as the format says
      push(frame[0]);
      push(frame[1]);
      partialSize_ = 0;
    }
  }
  DeliverLocked();
}

void QtAudioDevice::Failed(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (!open_ || !sink_) return;
  queued_ = {};
  accepting_ = false;
  sink_->CaptureFault(text);
}

void QtAudioDevice::Stalled(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (open_ && sink_) sink_->CaptureStalled(text);
}

void QtAudioDevice::DeliverLocked() {
  if (queued_.empty() || !sink_) return;
  const std::size_t capacity = ring_.size();
  while (filled_ < queued_.size() && ringSize_ > 0) {
    const std::size_t contiguous = std::min(capacity - ringStart_, ringSize_);
    const std::size_t n = std::min(contiguous, queued_.size() - filled_);
    std::memcpy(queued_.data() + filled_, ring_.data() + ringStart_, n * sizeof(std::int16_t));
    filled_ += n;
    ringStart_ = (ringStart_ + n) % capacity;
    ringSize_ -= n;
  }
  if (filled_ == queued_.size()) {
    queued_ = {};
    filled_ = 0;
    sink_->CaptureBufferFull();
  }
}

}  // namespace vx

#include "QtAudioDevice.moc"
