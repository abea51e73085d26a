// velantrix-dpp: runs the program's pulse processing over a recording, with
// the very same acquisition-cycle code the window uses, and writes the results.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "analysis/FitReadout.h"
#include "analysis/PeakEstimate.h"
#include "analysis/PeakFit.h"
#include "common/Constants.h"
#include "io/AtomicFile.h"
#include "io/BigFile.h"
#include "io/CalibratedCsv.h"
#include "io/JsonWriter.h"
#include "io/MeasuredSpectrum.h"
#include "io/SettingsFile.h"
#include "io/SpectrumCsv.h"
#include "io/SpectrumFile.h"
#include "io/TextConvert.h"
#include "io/WavFile.h"

#ifdef VELANTRIX_HAVE_CAPTURE
#include <QCoreApplication>

#include "acquisition/CaptureDevice.h"
#include "capture/CaptureDevices.h"
#endif

namespace {

const char* kUsage =
    "usage: velantrix-dpp [--settings FILE.ini] [--spectrum OUT.csv] [--big OUT.big]\n"
    "                     [--summary OUT.json] [--rates OUT.csv] [--fit B:E [--refine N]]\n"
    "                     [--n42 OUT.n42] [--spe OUT.spe] [--csv OUT.csv] [--npes OUT.json]\n"
    "                     [--mossbauer OUT.csv] [--start-time ISO8601]\n"
    "                     (INPUT.wav | SPECTRUM | --capture DEVICE --seconds S)\n"
    "       velantrix-dpp --list-devices\n"
    "  INPUT.wav      44100 Hz 16-bit PCM, stereo (left is the detector) or mono\n"
    "  SPECTRUM       a spectrum file (.n42, .spe, .csv, .json) of at most 1024\n"
    "                 channels: loaded as the measurement, nothing processed\n"
    "  --capture      record live from input device DEVICE (-1: the system default)\n"
    "  --seconds      how many one-second buffers to capture; Ctrl+C stops early\n"
    "                 and still writes the outputs\n"
    "  --list-devices the numbered input devices\n"
    "  --settings     the program's settings file (defaults when not given)\n"
    "  --spectrum     the 1024-channel pulse-height spectrum as CSV\n"
    "  --big          the Mossbauer table as a raw .big file\n"
    "  --summary      counts, rates, live time and the sync of every buffer as JSON\n"
    "  --rates        one line per buffer: buffer, real time [s], live time [s],\n"
    "                 total counts, counts in the activity window\n"
    "  --n42, --spe, --csv, --npes\n"
    "                 the spectrum as N42-2012, IAEA SPE, CSV with the energy of each\n"
    "                 channel's lower edge when calibrated, or NPES JSON\n"
    "  --mossbauer    the folded 512-channel Mossbauer spectrum as CSV\n"
    "  --start-time   when the measurement began, written as given (default: the\n"
    "                 recording's modification time less its length)\n"
    "  --fit B:E      after the recording, select channels B..E (0..1024, B + 2 < E)\n"
    "                 as a mouse release would, seed the peak fit and refine it\n"
    "  --refine N     number of refinements, one per capture buffer in the program\n"
    "                 (default 20)\n";

enum ExitCode { kOk = 0, kFailed = 1, kRefused = 2 };

struct FitRequest {
  bool wanted = false;
  std::int32_t begin = 0;
  std::int32_t end = 0;
  std::int32_t refinements = 20;
};

struct Options {
  std::string settings, spectrum, big, summary, rates, input;
  std::string n42, spe, csv, npes, mossbauer;
  std::optional<vx::WallTime> startTime;
  FitRequest fit;
  std::optional<std::int32_t> captureDevice;
  std::int32_t seconds = 0;
  bool listDevices = false;
};

[[noreturn]] void Refuse(const std::string& why, bool showUsage = false) {
  std::fprintf(stderr, "velantrix-dpp: %s\n", why.c_str());
  if (showUsage) std::fputs(kUsage, stderr);
  std::exit(kRefused);
}

// "B:E" with 0 <= B, E <= 1024 and a selection of at least four channels.
FitRequest ParseFitRange(const std::string& text) {
  const std::size_t colon = text.find(':');
  const auto b =
      colon == std::string::npos ? std::nullopt : vx::ParseInteger(text.substr(0, colon));
  const auto e =
      colon == std::string::npos ? std::nullopt : vx::ParseInteger(text.substr(colon + 1));
  if (!b || !e) Refuse("--fit needs a channel range B:E, not \"" + text + "\"", true);
  if (*b < 0 || *b > vx::kSpectrumChannels || *e < 0 || *e > vx::kSpectrumChannels)
    Refuse("--fit " + text + ": channels run from 0 to 1024");
  if (*b + 2 >= *e) Refuse("--fit " + text + ": the range needs B + 2 < E (four channels or more)");
  FitRequest r;
  r.wanted = true;
  r.begin = *b;
  r.end = *e;
  return r;
}

Options ParseArguments(int argc, char** argv) {
  Options o;
  std::string refine;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) Refuse(a + " needs a file name", true);
      into = argv[++i];
      if (into.empty()) Refuse(a + " needs a file name", true);
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(kOk);
    } else if (a == "--settings") {
      value(o.settings);
    } else if (a == "--spectrum") {
      value(o.spectrum);
    } else if (a == "--big") {
      value(o.big);
    } else if (a == "--summary") {
      value(o.summary);
    } else if (a == "--rates") {
      value(o.rates);
    } else if (a == "--n42") {
      value(o.n42);
    } else if (a == "--spe") {
      value(o.spe);
    } else if (a == "--csv") {
      value(o.csv);
    } else if (a == "--npes") {
      value(o.npes);
    } else if (a == "--mossbauer") {
      value(o.mossbauer);
    } else if (a == "--start-time") {
      std::string t;
      value(t);
      o.startTime = vx::ParseIsoDateTime(t);
      if (!o.startTime)
        Refuse("--start-time needs an ISO 8601 date and time (2026-12-12T19:31:06+01:00), not \"" +
               t + "\"");
    } else if (a == "--fit") {
      std::string range;
      value(range);
      o.fit = ParseFitRange(range);
    } else if (a == "--refine") {
      value(refine);
    } else if (a == "--capture") {
      std::string device;
      value(device);
      const auto d = vx::ParseInteger(device);
      if (!d || *d < -1)
        Refuse("--capture needs a device number (-1 for the default), not \"" + device + "\"");
      o.captureDevice = *d;
    } else if (a == "--seconds") {
      std::string seconds;
      value(seconds);
      const auto n = vx::ParseInteger(seconds);
      if (!n || *n < 1)
        Refuse("--seconds needs a whole number of seconds, 1 or more, not \"" + seconds + "\"");
      o.seconds = *n;
    } else if (a == "--list-devices") {
      o.listDevices = true;
    } else if (a.size() > 1 && a[0] == '-') {
      Refuse("unknown option " + a, true);
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      Refuse("more than one input file: " + o.input + " and " + a, true);
    }
  }
  if (o.listDevices) return o;
  if (o.startTime && o.captureDevice) Refuse("--start-time is for an input file", true);
  if (o.captureDevice && !o.input.empty())
    Refuse("give either an input file or --capture, not both", true);
  if (o.captureDevice && o.seconds == 0) Refuse("--capture needs --seconds", true);
  if (!o.captureDevice && o.seconds != 0) Refuse("--seconds needs --capture", true);
  if (o.input.empty() && !o.captureDevice) Refuse("no input file", true);
  if (!refine.empty()) {
    if (!o.fit.wanted) Refuse("--refine needs --fit", true);
    const auto n = vx::ParseInteger(refine);
    if (!n || *n < 0) Refuse("--refine needs a count of 0 or more, not \"" + refine + "\"");
    o.fit.refinements = *n;
  }
  return o;
}

// Hands out consecutive one-second buffers of interleaved stereo frames;
// false when there are no more.
using BufferSource = std::function<bool(std::span<std::int16_t>)>;

#ifdef VELANTRIX_HAVE_CAPTURE
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void RequestStop(int) {
  stopRequested = 1;
}

// Waits on the caller's thread for the device's buffers.
class CaptureWaiter : public vx::CaptureSink {
 public:
  void CaptureBufferFull() override {
    std::lock_guard lock(mutex_);
    full_ = true;
    wake_.notify_one();
  }
  void CaptureFault(const std::string& text) override {
    std::lock_guard lock(mutex_);
    fault_ = text;
    wake_.notify_one();
  }
  void CaptureStalled(const std::string& text) override {
    std::fprintf(stderr, "velantrix-dpp: %s\n", text.c_str());
  }
  enum class Outcome { Full, Stopped, Failed };
  // Waits for the queued buffer. Failed on a fault or after `timeout` without
  // a buffer, with the reason in `why`; Stopped when the user asked to stop.
  Outcome Wait(std::chrono::seconds timeout, std::string* why) {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!full_ && fault_.empty()) {
      if (stopRequested) return Outcome::Stopped;
      if (std::chrono::steady_clock::now() >= until) {
        *why = "the device delivered no sound for " + std::to_string(timeout.count()) + " seconds";
        return Outcome::Failed;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (!fault_.empty()) {
      *why = fault_;
      return Outcome::Failed;
    }
    full_ = false;
    return Outcome::Full;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool full_ = false;
  std::string fault_;
};
#endif

struct BufferInfo {
  std::uint32_t pulses;
  std::string syncText;
  vx::BufferLiveTime live;
  double windowCounts;  // exact while the activity window's counter stays below 2^24
};

struct FitStep {
  bool fault = false;
  vx::FitResult result;  // the record as the readout would show it
};

struct FitReport {
  vx::PeakEstimate seed;
  double seedXi2 = 0.0;
  std::vector<FitStep> steps;
};

// What the program does with the final spectrum: the estimate of a release
// over the range, the seed, then one guarded refinement per buffer.
FitReport RunFit(const std::uint32_t* histogram, const FitRequest& request) {
  FitReport report;
  report.seed = vx::EstimatePeak(histogram, static_cast<std::uint32_t>(request.begin),
                                 static_cast<std::uint32_t>(request.end));
  const vx::PeakEstimate& e = report.seed;
  vx::PeakFit fit;
  fit.SeedFit(e.slope, e.intercept, e.amplitude, e.centre, e.fwhm, histogram, request.begin,
              request.end);
  report.seedXi2 = fit.FitXi2();
  for (std::int32_t n = 0; n < request.refinements; ++n) {
    FitStep step;
    try {
      fit.RefineFit();
    } catch (const vx::FitFault&) {
      step.fault = true;
    }
    step.result = fit.Result();
    report.steps.push_back(step);
  }
  return report;
}

void PrintFitReport(const FitReport& report, const FitRequest& request,
                    const vx::Calibration& calibration) {
  const vx::PeakEstimate& e = report.seed;
  const vx::SeedReadout seed = vx::SeedTexts(report.seedXi2, e);
  std::printf("  Fit over channels %d..%d\n", request.begin, request.end);
  std::printf("  seed: slope %g  intercept %g  amplitude %g  centre %g  FWHM %g [ch.]\n",
              static_cast<double>(e.slope), static_cast<double>(e.intercept),
              static_cast<double>(e.amplitude), static_cast<double>(e.centre),
              static_cast<double>(e.fwhm));
  std::printf("        %s  %s  %s\n", seed.Label11.c_str(), seed.Label12.c_str(),
              seed.Label13.c_str());
  const bool energy = calibration.InForce && vx::ChannelToEnergyUsable(calibration);
  for (std::size_t n = 0; n < report.steps.size(); ++n) {
    const FitStep& s = report.steps[n];
    const vx::FitParameters& p = s.result.parameters;
    std::printf("  step %zu: ", n + 1);
    if (s.fault) std::printf("fault (%s) ", vx::kFitFaultStatus);
    std::printf("xi_2: %.3f  centre: %.3f +- %.3f [ch.]", s.result.xi_2, p.PeakCentre,
                s.result.errors[3]);
    if (p.PeakCentre != 0.0) {
      std::printf("  FWHM: %.3f +- %.3f [%%]", 100.0 * p.PeakFwhm / p.PeakCentre,
                  100.0 * s.result.errors[4] / p.PeakCentre);
    } else {
      std::printf("  FWHM: undefined");
    }
    if (energy) {
      std::printf(
          "  energy: %.2f [keV]",
          static_cast<double>(static_cast<float>(vx::ChannelToEnergy(calibration, p.PeakCentre))));
    }
    std::printf("\n");
  }
  if (!report.steps.empty()) {
    std::printf("  %s\n", vx::GradeFit(report.steps.back().result, calibration).Status.c_str());
  }
}

void WriteFitJson(vx::JsonWriter& j, const FitReport& report) {
  const vx::PeakEstimate& e = report.seed;
  auto five = [&j](auto&& value) {
    j.BeginArray();
    for (int k = 0; k < vx::FitParameters::kCount; ++k) j.Number(value(k));
    j.EndArray();
  };
  j.Key("fit").BeginObject();
  j.Key("seed").BeginArray();
  for (float v : {e.slope, e.intercept, e.amplitude, e.centre, e.fwhm}) j.Number(v);
  j.EndArray();
  j.Key("seed_xi2").Number(report.seedXi2);
  j.Key("steps").BeginArray();
  for (const FitStep& s : report.steps) {
    j.BeginObject();
    j.Key("fault").Bool(s.fault);
    j.Key("xi2").Number(s.result.xi_2);
    j.Key("params");
    five([&s](int k) { return s.result.parameters[k]; });
    j.Key("errors");
    five([&s](int k) { return s.result.errors[k]; });
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = ParseArguments(argc, argv);

#ifdef VELANTRIX_HAVE_CAPTURE
  // The sound-card backend needs an application object; only capture uses it.
  std::optional<QCoreApplication> app;
  std::unique_ptr<vx::CaptureDevice> device;
  if (opt.listDevices || opt.captureDevice) {
    app.emplace(argc, argv);
    device = vx::MakeCaptureDevices();
  }
  if (opt.listDevices) {
    const auto names = device->DeviceNames();
    std::printf("-1: the system's default input\n");
    for (std::size_t n = 0; n < names.size(); ++n) std::printf("%zu: %s\n", n, names[n].c_str());
    return kOk;
  }
#else
  if (opt.listDevices || opt.captureDevice)
    Refuse("this build has no sound input (built without Qt Multimedia)");
#endif

  vx::AcquisitionCycle cycle;
  if (!opt.settings.empty()) {
    struct stat st {};
    if (::stat(opt.settings.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      Refuse("settings file not found: " + opt.settings);
    const vx::StoredSettings s = vx::ReadSettings(vx::IniFile::Load(opt.settings));
    cycle.settings = vx::ToDppSettings(s);
    cycle.calibration = vx::ToCalibration(s);
    cycle.activity = vx::ToActivity(s);
  }

  std::vector<BufferInfo> buffers;
  std::int64_t skipped = 0;
  std::int64_t totalFrames = 0;
  std::string inputName = opt.input;
  std::string captureFailure;  // why the device cut a capture short
  std::vector<std::int16_t> frames(2 * vx::kBufferFrames);
  auto process = [&](const BufferSource& next) {
    while (next(frames)) {
      const std::uint32_t before = cycle.measurement.counters.TotalPulses;
      const float windowBefore = cycle.measurement.counters.WindowCounts;
      cycle.ProcessBuffer(frames);
      cycle.AdvanceTime();
      buffers.push_back({cycle.measurement.counters.TotalPulses - before,
                         cycle.measurement.sync.Text, cycle.lastBufferLiveTime(),
                         static_cast<double>(cycle.measurement.counters.WindowCounts) -
                             static_cast<double>(windowBefore)});
    }
  };

  // A spectrum file instead of a recording: loaded as the measurement.
  std::optional<vx::GammaSpectrum> loaded;
  const auto spectrumFormat = vx::SpectrumFormatOf(opt.input);
  if (!opt.captureDevice && spectrumFormat) {
    try {
      loaded = vx::LoadSpectrumFile(opt.input);
      vx::LoadMeasurement(*loaded, opt.input, cycle.measurement, cycle.calibration);
    } catch (const vx::SpectrumFileError& e) {
      Refuse(e.what());
    }
    if (opt.startTime) loaded->start = opt.startTime;
    if (loaded->title.empty()) loaded->title = std::filesystem::path(opt.input).filename().string();
  } else if (!opt.captureDevice) {
    try {
      vx::WavReader reader(opt.input);
      totalFrames = reader.frames();
      process([&](std::span<std::int16_t> out) {
        const std::int64_t got = reader.Read(out);
        if (got == vx::kBufferFrames) return true;
        skipped = got;
        return false;
      });
      // The recording ended when it was last written.
      struct stat st {};
      if (opt.startTime) {
        cycle.measurement.spectrumClock.Start = *opt.startTime;
      } else if (::stat(opt.input.c_str(), &st) == 0) {
        cycle.measurement.spectrumClock.Start = vx::LocalWallTime(
            static_cast<std::int64_t>(st.st_mtime) - totalFrames / vx::kSampleRate);
      }
    } catch (const vx::WavError& e) {
      Refuse(e.what());
    }
  }
#ifdef VELANTRIX_HAVE_CAPTURE
  else {
    inputName = "input device " + std::to_string(*opt.captureDevice);
    CaptureWaiter waiter;
    const vx::CaptureOpenResult opened = device->Open(*opt.captureDevice, waiter);
    if (!opened.ok) Refuse("cannot open " + inputName + ": " + opened.errorText);
    if (!opened.note.empty()) std::fprintf(stderr, "velantrix-dpp: %s\n", opened.note.c_str());
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // The device records into its own buffer; each full one is copied out and
    // the buffer handed straight back, as the program does.
    std::vector<std::int16_t> captureBuffer(2 * vx::kBufferFrames);
    std::printf("capturing %d s from %s\n", opt.seconds, inputName.c_str());
    std::fflush(stdout);
    device->Queue(captureBuffer);
    std::int32_t captured = 0;
    process([&](std::span<std::int16_t> out) {
      if (captured == opt.seconds) return false;
      switch (waiter.Wait(std::chrono::seconds(5), &captureFailure)) {
        case CaptureWaiter::Outcome::Full:
          break;
        case CaptureWaiter::Outcome::Stopped:
        case CaptureWaiter::Outcome::Failed:
          return false;
      }
      std::copy(captureBuffer.begin(), captureBuffer.end(), out.begin());
      if (++captured < opt.seconds) device->Queue(captureBuffer);
      return true;
    });
    device->Close();
    totalFrames = static_cast<std::int64_t>(captured) * vx::kBufferFrames;
    if (!captureFailure.empty())
      std::fprintf(stderr, "velantrix-dpp: capture ended after %d s: %s\n", captured,
                   captureFailure.c_str());
  }
#endif

  const vx::Measurement& m = cycle.measurement;
  FitReport fit;
  if (opt.fit.wanted) fit = RunFit(m.SpectrumHistogram(), opt.fit);

  std::vector<vx::FileToWrite> outputs;
  if (!opt.spectrum.empty())
    outputs.push_back({opt.spectrum, vx::SpectrumCsv(m.SpectrumHistogram())});
  if (!opt.big.empty()) outputs.push_back({opt.big, vx::BigFileBytes(m.MossbauerTable())});
  const vx::GammaSpectrum measured =
      loaded ? *loaded : vx::MeasuredSpectrum(m, cycle.calibration, cycle.settings, inputName);
  for (const auto& [path, format] : {std::pair{opt.n42, vx::SpectrumFormat::N42},
                                     {opt.spe, vx::SpectrumFormat::Spe},
                                     {opt.csv, vx::SpectrumFormat::Csv},
                                     {opt.npes, vx::SpectrumFormat::Npes}})
    if (!path.empty()) outputs.push_back({path, vx::SpectrumFileText(measured, format)});
  if (!opt.mossbauer.empty())
    outputs.push_back({opt.mossbauer, vx::MossbauerCsvText(m.MossbauerSpectrum.data(),
                                                           vx::kMossbauerSpectrumSize)});
  if (!opt.rates.empty()) {
    std::string csv = "buffer,real_time,live_time,total_counts,window_counts\n";
    for (std::size_t n = 0; n < buffers.size(); ++n) {
      const BufferInfo& b = buffers[n];
      csv += std::to_string(n + 1) + "," + vx::ExactNumber(b.live.RealTime) + "," +
             vx::ExactNumber(b.live.LiveTime) + "," + std::to_string(b.pulses) + "," +
             vx::ExactNumber(b.windowCounts) + "\n";
    }
    outputs.push_back({opt.rates, csv});
  }
  if (!opt.summary.empty()) {
    vx::JsonWriter j;
    j.BeginObject();
    j.Key("input").String(inputName);
    j.Key("frames").Integer(totalFrames);
    j.Key("skipped_frames").Integer(skipped);
    j.Key("total_pulses").Integer(m.counters.TotalPulses);
    j.Key("total_time").Number(m.counters.TotalTime);
    j.Key("window_counts").Number(m.counters.WindowCounts);
    j.Key("real_time").Number(m.spectrumClock.RealTime);
    j.Key("live_time").Number(m.spectrumClock.LiveTime);
    j.Key("live_time_reliable").Bool(m.spectrumClock.LiveTimeReliable);
    j.Key("sync_text").String(buffers.empty() ? m.sync.Text : buffers.back().syncText);
    j.Key("sync_frequency").Number(m.sync.SyncFrequency);
    j.Key("buffers").BeginArray();
    for (const BufferInfo& b : buffers) {
      j.BeginObject()
          .Key("pulses")
          .Integer(b.pulses)
          .Key("sync_text")
          .String(b.syncText)
          .Key("live_time")
          .Number(b.live.LiveTime)
          .Key("live_time_reliable")
          .Bool(b.live.Reliable)
          .EndObject();
    }
    j.EndArray();
    if (opt.fit.wanted) WriteFitJson(j, fit);
    j.EndObject();
    outputs.push_back({opt.summary, j.str() + "\n"});
  }
  std::string error;
  if (!vx::WriteFilesAtomically(outputs, &error)) {
    std::fprintf(stderr, "velantrix-dpp: cannot write %s\n", error.c_str());
    return kFailed;
  }

  const float t = m.counters.TotalTime;
  if (loaded) {
    std::printf("%s: spectrum of %zu channels, %s, real time %.3f [s], live time %.3f [s]\n",
                inputName.c_str(), loaded->counts.size(),
                loaded->Calibrated() ? "calibrated" : "not calibrated", loaded->realTime,
                loaded->liveTime);
    std::printf("  TotalPulses: %u\n", m.counters.TotalPulses);
    if (opt.fit.wanted) PrintFitReport(fit, opt.fit, cycle.calibration);
    return kOk;
  }
  std::printf("%s: %zu buffers of %d frames", inputName.c_str(), buffers.size(), vx::kBufferFrames);
  if (skipped > 0)
    std::printf(", %lld frames at the end skipped (less than one buffer)",
                static_cast<long long>(skipped));
  std::printf("\n  TotalPulses: %u  TotalTime: %.1f [s]", m.counters.TotalPulses,
              static_cast<double>(t));
  if (t > 0.0f)
    std::printf("  AvgCountSpeed: %.3f [1/s]", m.counters.TotalPulses / static_cast<double>(t));
  const vx::SpectrumClock& clock = m.spectrumClock;
  if (clock.RealTime > 0.0) {
    std::printf("\n  LiveTime: %.1f [s]  Dead time: %.1f %%%s", clock.LiveTime,
                vx::DeadTimePercent(clock.LiveTime, clock.RealTime),
                clock.LiveTimeReliable ? "" : " (past the rate the correction holds to)");
    if (clock.LiveTime > 0.0)
      std::printf("  corrected AvgCountSpeed: %.3f [1/s] (per live second)",
                  m.counters.TotalPulses / clock.LiveTime);
  }
  std::printf("\n  %s", m.sync.Text.c_str());
  if (m.sync.Text.empty() || m.sync.Text.back() != '\n') std::printf("\n");
  if (opt.fit.wanted) PrintFitReport(fit, opt.fit, cycle.calibration);
  // A capture that the device cut short still wrote what it had, but is no success.
  if (!captureFailure.empty()) return kFailed;
  return kOk;
}
