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
// No data for this long from an open device: check that it is still listed.
constexpr int kListCheckMs = 400;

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
    device_ = device;
    sinceData_.start();
    failed_ = false;
    stalled_ = false;
    if (!watchdog_) {
      watchdog_ = new QTimer(this);
      connect(watchdog_, &QTimer::timeout, this, &QtAudioRecorder::Watch);
    }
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
    // At most a few seconds' worth per call: a source that delivers faster
    // than it is read (a flooded pipe) must not keep this thread from its
    // event loop, or Close would wait for it forever. The rest is read at the
    // source's next notification.
    char chunk[16384];
    for (int reads = 0; reads < 32; ++reads) {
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
    // Others (PulseAudio) leave the source as it was when its device is
    // removed: it just delivers nothing. The sound server's list says whether
    // the device is still there.
    if (source_ && sinceData_.elapsed() > kListCheckMs &&
        !QMediaDevices::audioInputs().contains(device_)) {
      Fail(ErrorText(QAudio::IOError));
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
    // Stopped, not deleted: Watch, a slot of its own signal, may get here.
    if (watchdog_) watchdog_->stop();
    // The source's input device goes when its stream dies (a dead sound
    // server): a watched pointer for that reason.
    if (input_) disconnect(input_, nullptr, this, nullptr);
    input_ = nullptr;
    if (source_) {
      disconnect(source_, nullptr, this, nullptr);
      source_->stop();
      // Destroyed here and now, on this thread, while its event loop runs: a
      // deferred delete may instead run while the thread is ending, and the
      // sound library crashes then. Never called from inside one of the
      // source's own signals (StateChanged queues Fail for that reason).
      delete source_;
      source_ = nullptr;
    }
  }

  QtAudioDevice& owner_;
  QAudioSource* source_ = nullptr;  // owned; created and destroyed on this thread
  QPointer<QIODevice> input_;
  QAudioDevice device_;         // the source's device
  QTimer* watchdog_ = nullptr;  // a child, made on this thread by the first Start
  QElapsedTimer sinceData_;
  bool failed_ = false;
  bool stalled_ = false;  // told the owner; cleared when data comes again
};

QtAudioDevice::QtAudioDevice(int listWaitMs)
    : devices_(std::make_unique<AudioInputList>()),
      ring_(static_cast<std::size_t>(kSampleRate) * kRingSeconds) {
  devices_->WaitUntilListed(listWaitMs);
  thread_ = new QThread;
  thread_->setObjectName(QStringLiteral("sound input"));
  recorder_ = new QtAudioRecorder(*this);
  recorder_->moveToThread(thread_);
  thread_->start();
}

QtAudioDevice::~QtAudioDevice() {
  Close();
  // The recorder holds no source after Stop; once its thread has ended nothing
  // else can touch it, so it is deleted from here.
  QMetaObject::invokeMethod(recorder_, "Stop", Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
  delete recorder_;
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
    ring_.Reset();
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
  // Input recorded since the previous buffer is waiting in the ring: it may
  // fill this one at once.
  if (ring_.Queue(stereoFrames)) sink_->CaptureBufferFull();
  return true;
}

void QtAudioDevice::Stop() {
  std::lock_guard lock(mutex_);
  ring_.Clear();
}

void QtAudioDevice::Close() {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
  }
  // Returns once the source is stopped and destroyed on its thread.
  QMetaObject::invokeMethod(recorder_, "Stop", Qt::BlockingQueuedConnection);
  std::lock_guard lock(mutex_);
  open_ = false;
  sink_ = nullptr;
  ring_.Clear();
}

bool QtAudioDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::uint64_t QtAudioDevice::LostFrames() const {
  std::lock_guard lock(mutex_);
  return ring_.lostFrames();
}

void QtAudioDevice::Received(const char* bytes, qint64 count) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  if (ring_.Write(std::as_bytes(std::span(bytes, static_cast<std::size_t>(count)))))
    sink_->CaptureBufferFull();
}

void QtAudioDevice::Failed(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (!open_ || !sink_) return;
  ring_.Clear();
  sink_->CaptureFault(text);
}

void QtAudioDevice::Stalled(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (open_ && sink_) sink_->CaptureStalled(text);
}

}  // namespace vx

#include "QtAudioDevice.moc"
