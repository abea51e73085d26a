// velantrix-dpp: runs the program's pulse processing over a recording, with
// the very same acquisition-cycle code the window uses, and writes the results.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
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
#include "common/SmallFile.h"
#include "io/AtomicFile.h"
#include "io/BigFile.h"
#include "io/CalibratedCsv.h"
#include "io/JsonWriter.h"
#include "io/MeasuredSpectrum.h"
#include "io/RecordingWriter.h"
#include "io/SettingsFile.h"
#include "io/SpectrumCsv.h"
#include "io/SpectrumFile.h"
#include "io/TextConvert.h"
#include "io/WavFile.h"
#include "tools/FileIdentity.h"
#include "tools/OptionTable.h"

#ifdef VELANTRIX_HAVE_CAPTURE
#include "tools/DppCapture.h"
#endif

namespace {

// Written to stdout for --help and to stderr with a refusal.
const char* kUsage =
    "usage: velantrix-dpp [--settings FILE.ini] [--spectrum OUT.csv] [--big OUT.big]\n"
    "                     [--summary OUT.json] [--rates OUT.csv] [--fit B:E [--refine N]]\n"
    "                     [--n42 OUT.n42] [--spe OUT.spe] [--csv OUT.csv] [--npes OUT.json]\n"
    "                     [--mossbauer OUT.csv] [--start-time ISO8601]\n"
    "                     (INPUT.wav | SPECTRUM | --capture DEVICE --seconds S [--record "
    "OUT.wav])\n"
    "       velantrix-dpp --list-devices\n"
    "  INPUT.wav      44100 Hz 16-bit PCM, stereo (left is the detector) or mono\n"
    "  SPECTRUM       a spectrum file (.n42, .spe, .csv, .json) of at most 1024\n"
    "                 channels: loaded as the measurement, nothing processed\n"
    "  --capture      record live from input device DEVICE (-1: the system default),\n"
    "                 or from the built-in test signal (synthetic) with DEVICE test-signal\n"
    "  --seconds      how many one-second buffers to capture; Ctrl+C stops early\n"
    "                 and still writes the outputs\n"
    "  --record       with --capture: every captured buffer, as captured, into a WAV\n"
    "                 file (44100 Hz 16-bit stereo) that the tool reads as INPUT.wav\n"
    "  --list-devices the numbered input devices, and the test signal apart\n"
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
    "                 (default 20, at most 10000)\n";

// kRefused is for a command line or input refused before any work; kFailed is for a write or
// capture failure afterwards.
enum ExitCode { kOk = 0, kFailed = 1, kRefused = 2 };

// Each refinement is one buffer's worth of fitting in the program; past this a
// request is a typing error, not a wish for hours of work and gigabytes of steps.
constexpr std::int32_t kMaxRefinements = 10000;

// wanted stays false until --fit parses; only --refine changes the default 20.
struct FitRequest {
  bool wanted = false;
  std::int32_t begin = 0;
  std::int32_t end = 0;
  std::int32_t refinements = 20;
};

// An empty path means the output was not asked for. A set captureDevice means capture mode.
struct Options {
  std::string settings, spectrum, big, summary, rates, input, record;
  std::string n42, spe, csv, npes, mossbauer;
  std::optional<vx::WallTime> startTime;
  FitRequest fit;
  std::optional<std::int32_t> captureDevice;  // ignored with captureTestSignal
  bool captureTestSignal = false;
  std::int32_t seconds = 0;
  bool listDevices = false;
};

// Set once the sound-card module is loaded. The sound library's own clean-up
// at process exit can fail on a stream it still tears down (seen as an
// occasional crash after everything was written), so an exit after a capture
// skips the global destructors: the outputs are complete and flushed by then.
bool captureModuleLoaded = false;

[[noreturn]] void ExitNow(int code) {
  // _Exit does not flush stdio, so every stream is flushed first.
  std::fflush(nullptr);
  if (captureModuleLoaded) std::_Exit(code);
  std::exit(code);
}

// Prints the reason, and the usage when asked, then exits with kRefused.
[[noreturn]] void Refuse(const std::string& why, bool showUsage = false) {
  std::fprintf(stderr, "velantrix-dpp: %s\n", why.c_str());
  if (showUsage) std::fputs(kUsage, stderr);
  ExitNow(kRefused);
}

// "B:E" with 0 <= B, E <= 1024 and a selection of at least four channels.
FitRequest ParseFitRange(const std::string& text) {
  const std::size_t colon = text.find(':');
  // Without a colon both sides are nullopt and are refused. ParseInteger also accepts blanks and
  // hex, so "0x10:40" passes.
  const auto b =
      colon == std::string::npos ? std::nullopt : vx::ParseInteger(text.substr(0, colon));
  const auto e =
      colon == std::string::npos ? std::nullopt : vx::ParseInteger(text.substr(colon + 1));
  if (!b || !e) Refuse("--fit needs a channel range B:E, not \"" + text + "\"", true);
  if (*b < 0 || *b > vx::kSpectrumChannels || *e < 0 || *e > vx::kSpectrumChannels)
    Refuse("--fit " + text + ": channels run from 0 to 1024");
  // "10:12" is refused because 12 >= 12; "10:13" passes and selects channels 10..13, which is four
  // channels.
  if (*b + 2 >= *e) Refuse("--fit " + text + ": the range needs B + 2 < E (four channels or more)");
  FitRequest r;
  r.wanted = true;
  r.begin = *b;
  r.end = *e;
  return r;
}

// Handlers store values as they come. Rules that link several options run after the whole line is
// read, so the order of options does not matter.
Options ParseArguments(int argc, char** argv) {
  Options o;
  std::string refine;
  // Exits with status 0 as soon as --help is met, ignoring the arguments after it.
  const auto usage = [](const std::string&) {
    std::fputs(kUsage, stdout);
    std::exit(kOk);
  };
  // One row per option; the handlers refuse a bad value on the spot.
  const vx::tools::Option options[] = {
      {"--help", false, {}, usage},
      {"-h", false, {}, usage},
      {"--settings", true, "a file name", [&](const std::string& v) { o.settings = v; }},
      {"--spectrum", true, "a file name", [&](const std::string& v) { o.spectrum = v; }},
      {"--big", true, "a file name", [&](const std::string& v) { o.big = v; }},
      {"--summary", true, "a file name", [&](const std::string& v) { o.summary = v; }},
      {"--rates", true, "a file name", [&](const std::string& v) { o.rates = v; }},
      {"--n42", true, "a file name", [&](const std::string& v) { o.n42 = v; }},
      {"--spe", true, "a file name", [&](const std::string& v) { o.spe = v; }},
      {"--csv", true, "a file name", [&](const std::string& v) { o.csv = v; }},
      {"--npes", true, "a file name", [&](const std::string& v) { o.npes = v; }},
      {"--mossbauer", true, "a file name", [&](const std::string& v) { o.mossbauer = v; }},
      {"--start-time", true, "an ISO 8601 date and time",
       [&](const std::string& v) {
         o.startTime = vx::ParseIsoDateTime(v);
         if (!o.startTime)
           Refuse(
               "--start-time needs an ISO 8601 date and time (2026-12-12T19:31:06+01:00), not \"" +
               v + "\"");
       }},
      {"--fit", true, "a channel range B:E",
       [&](const std::string& v) { o.fit = ParseFitRange(v); }},
      {"--refine", true, "a number of refinements N", [&](const std::string& v) { refine = v; }},
      {"--capture", true, "a device number (-1 for the default) or test-signal",
       [&](const std::string& v) {
         // captureDevice is also set, so the capture-mode checks below treat the test signal like
         // a device; the number itself is ignored.
         if (v == "test-signal") {
           o.captureTestSignal = true;
           o.captureDevice = vx::kDefaultInputDevice;
           return;
         }
         const auto d = vx::ParseInteger(v);
         // -1 is allowed and means the default input; anything below -1 is refused.
         if (!d || *d < -1)
           Refuse("--capture needs a device number (-1 for the default) or test-signal, not \"" +
                  v + "\"");
         o.captureDevice = *d;
       }},
      {"--seconds", true, "a number of seconds S",
       [&](const std::string& v) {
         const auto n = vx::ParseInteger(v);
         if (!n || *n < 1)
           Refuse("--seconds needs a whole number of seconds, 1 or more, not \"" + v + "\"");
         o.seconds = *n;
       }},
      {"--record", true, "a file name", [&](const std::string& v) { o.record = v; }},
      {"--list-devices", false, {}, [&](const std::string&) { o.listDevices = true; }},
  };
  try {
    // A second positional argument is refused at once.
    vx::tools::ParseOptions(options, argc, argv, [&](const std::string& a) {
      if (!o.input.empty()) Refuse("more than one input file: " + o.input + " and " + a, true);
      o.input = a;
    });
  } catch (const vx::tools::OptionError& e) {
    Refuse(e.what(), true);
  }
  // --list-devices returns before the other rules, so no combination with it is refused.
  if (o.listDevices) return o;
  // The rules run in order and the first one that fails is reported.
  if (o.startTime && o.captureDevice) Refuse("--start-time is for an input file", true);
  if (o.captureDevice && !o.input.empty())
    Refuse("give either an input file or --capture, not both", true);
  if (o.captureDevice && o.seconds == 0) Refuse("--capture needs --seconds", true);
  if (!o.captureDevice && o.seconds != 0) Refuse("--seconds needs --capture", true);
  if (!o.captureDevice && !o.record.empty()) Refuse("--record needs --capture", true);
  if (o.input.empty() && !o.captureDevice) Refuse("no input file", true);
  if (!refine.empty()) {
    if (!o.fit.wanted) Refuse("--refine needs --fit", true);
    const auto n = vx::ParseInteger(refine);
    // 0 is allowed: the fit is then only seeded, with no refinement steps.
    if (!n || *n < 0 || *n > kMaxRefinements)
      Refuse("--refine needs a count from 0 to " + std::to_string(kMaxRefinements) + ", not \"" +
             refine + "\"");
    o.fit.refinements = *n;
  }
  return o;
}

// Whether `path` is this process's standard output: "/dev/stdout", or the file
// or pipe that stdout goes to.
bool IsOwnStdout(const std::string& path) {
  struct stat named {
  }, out{};
  // A path that cannot be stat'ed is never stdout; otherwise both must have the same device and
  // inode.
  return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

// Writes the outputs together. One that is the tool's own standard output goes
// through stdout itself, after the files, so that it and the report printed
// after it keep their order (opening "/dev/stdout" anew would write a
// redirected file from its start, and renaming over it would lose the report).
bool WriteOutputs(const std::vector<vx::FileToWrite>& outputs) {
  std::vector<vx::FileToWrite> files;
  std::vector<const vx::FileToWrite*> toStdout;
  for (const vx::FileToWrite& o : outputs) {
    if (IsOwnStdout(o.path)) {
      toStdout.push_back(&o);
    } else {
      files.push_back(o);
    }
  }
  std::string error;
  // Only the files that are not stdout are written here; stdout comes after them.
  if (!vx::WriteFilesAtomically(files, &error, vx::OtherTargets::WriteAsStream)) {
    std::fprintf(stderr, "velantrix-dpp: cannot write %s\n", error.c_str());
    return false;
  }
  for (const vx::FileToWrite* o : toStdout) {
    // A short write or a failed flush is reported with errno.
    if (std::fwrite(o->data.data(), 1, o->data.size(), stdout) != o->data.size() ||
        std::fflush(stdout) != 0) {
      std::fprintf(stderr, "velantrix-dpp: cannot write %s: %s\n", o->path.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  return true;
}

// Refuses, before anything is read or written, an output that would land on
// the input, on the settings file or on another output: the rename would
// replace the recording or the settings, or one output would silently lose.
void RefuseSharedFiles(const Options& o) {
  struct Named {
    std::string role;  // "the input file", "--spectrum"
    std::string path;
    vx::tools::FileIdentity id;
  };
  std::vector<Named> inputs, outputs;
  // The input counts only in file mode.
  if (!o.captureDevice && !o.input.empty()) inputs.push_back({"the input file", o.input, {}});
  if (!o.settings.empty()) inputs.push_back({"the settings file", o.settings, {}});
  // --record is checked like any other output.
  const std::pair<const char*, std::string> named[] = {
      {"--spectrum", o.spectrum}, {"--big", o.big},
      {"--summary", o.summary},   {"--n42", o.n42},
      {"--spe", o.spe},           {"--csv", o.csv},
      {"--npes", o.npes},         {"--mossbauer", o.mossbauer},
      {"--record", o.record},     {"--rates", o.rates}};
  // Outputs to stdout are written one after the other, as streams are.
  for (const auto& [option, path] : named)
    if (!path.empty() && !IsOwnStdout(path)) outputs.push_back({option, path, {}});
  // Every path is identified before any comparison.
  for (std::vector<Named>* list : {&inputs, &outputs})
    for (Named& f : *list) f.id = vx::tools::IdentifyFile(f.path);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Named& out = outputs[i];
    for (const Named& in : inputs) {
      if (vx::tools::SameFile(out.id, in.id))
        Refuse(out.role + " " + out.path + " would overwrite " + in.role + " " + in.path);
    }
    // Each pair is compared once, against earlier outputs only. "--spectrum a.csv --csv ./a.csv"
    // is refused as "--csv ./a.csv and --spectrum a.csv".
    for (std::size_t j = 0; j < i; ++j) {
      if (vx::tools::SameFile(out.id, outputs[j].id))
        Refuse(out.role + " " + out.path + " and " + outputs[j].role + " " + outputs[j].path +
               " are the same file; each output needs its own");
    }
  }
}

// Hands out consecutive one-second buffers of interleaved stereo frames;
// false when there are no more.
using BufferSource = std::function<bool(std::span<std::int16_t>)>;

#ifdef VELANTRIX_HAVE_CAPTURE
using vx::tools::CaptureWaiter;
using vx::tools::RequestStop;
#endif

// One row per processed buffer. pulses and windowCounts are the change across that buffer;
// syncText is the sync text after it.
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
  // Estimates over [begin, end], seeds the fit from the estimate, then runs the refinements.
  FitReport report;
  report.seed = vx::EstimatePeak(histogram, static_cast<std::uint32_t>(request.begin),
                                 static_cast<std::uint32_t>(request.end));
  const vx::PeakEstimate& e = report.seed;
  vx::PeakFit fit;
  fit.SeedFit(e.slope, e.intercept, e.amplitude, e.centre, e.fwhm, histogram, request.begin,
              request.end);
  // The seed's xi2, taken before any refinement.
  report.seedXi2 = fit.FitXi2();
  for (std::int32_t n = 0; n < request.refinements; ++n) {
    FitStep step;
    try {
      fit.RefineFit();
    } catch (const vx::FitFault&) {
      // A FitFault marks the step, but its result is still recorded and refinement goes on.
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
  std::printf("        %s  %s  %s\n", seed.Xi2Text.c_str(), seed.FwhmPercentText.c_str(),
              seed.CentreText.c_str());
  // Energies are printed only with a calibration that is in force and usable.
  const bool energy = calibration.InForce && vx::ChannelToEnergyUsable(calibration);
  for (std::size_t n = 0; n < report.steps.size(); ++n) {
    const FitStep& s = report.steps[n];
    const vx::FitParameters& p = s.result.parameters;
    std::printf("  step %zu: ", n + 1);
    if (s.fault) std::printf("fault (%s) ", vx::kFitFaultStatus);
    std::printf("xi_2: %.3f  centre: %.3f +- %.3f [ch.]", s.result.xi_2, p.PeakCentre,
                s.result.errors[3]);
    // FWHM is a percentage of the centre: centre 500 and FWHM 10 give 2.000 %. A zero centre
    // prints "undefined" so there is no division by zero.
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
    // Only the last step is graded.
    std::printf("  %s\n", vx::GradeFit(report.steps.back().result, calibration).Status.c_str());
  }
}

void WriteFitJson(vx::JsonWriter& j, const FitReport& report) {
  const vx::PeakEstimate& e = report.seed;
  // Writes one array of kCount numbers, taken from the accessor for each index.
  auto five = [&j](auto&& value) {
    j.BeginArray();
    for (int k = 0; k < vx::FitParameters::kCount; ++k) j.Number(value(k));
    j.EndArray();
  };
  j.Key("fit").BeginObject();
  j.Key("seed").BeginArray();
  // The five seed values, in the order SeedFit takes them.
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

// Runs in this order: arguments, shared-file check, capture module, settings, one input mode
// (spectrum file, WAV or capture), optional fit, outputs, then the printed report.
int RunTool(int argc, char** argv) {
  const Options opt = ParseArguments(argc, argv);
  // Listing devices writes nothing, so it skips the check.
  if (!opt.listDevices) RefuseSharedFiles(opt);

#ifdef VELANTRIX_HAVE_CAPTURE
  // The sound-card backend and its application object; only capture loads them.
  std::unique_ptr<vx::CaptureModuleDevices> device;
  if (opt.listDevices || opt.captureDevice) {
    std::string why;
    device = vx::tools::LoadCaptureDevices(argc, argv, &why);
    // From here on, every exit, including Refuse below, goes through _Exit.
    captureModuleLoaded = device != nullptr;
    if (!device) Refuse(why);
  }
  if (opt.listDevices) {
    // device is non-null here, because Refuse has already exited otherwise.
    const auto names = device->DeviceNames();
    std::printf("-1: the system's default input\n");
    // Numbered from 0, the numbers --capture takes; -1 is printed apart for the default.
    for (std::size_t n = 0; n < names.size(); ++n) std::printf("%zu: %s\n", n, names[n].c_str());
    // Not a sound input, so never a number: only asked for by name.
    std::printf("\ntest-signal: %s\n", device->TestSignalName().c_str());
    return kOk;
  }
#else
  if (opt.listDevices || opt.captureDevice)
    Refuse("this build has no sound input (built without Qt Multimedia)");
#endif

  vx::AcquisitionCycle cycle;
  // Without --settings, the cycle keeps its default-constructed settings.
  if (!opt.settings.empty()) {
    const vx::SmallFile file = vx::ReadSmallFile(opt.settings);
    // A missing file gets its own message; every other read failure names the problem.
    if (file.status == vx::SmallFile::Status::Missing)
      Refuse("settings file not found: " + opt.settings);
    if (file.status != vx::SmallFile::Status::Read)
      Refuse("cannot read the settings file " + opt.settings + ": " + vx::SmallFileProblem(file));
    // One settings read fills the DPP settings, the calibration and the activity setup.
    const vx::StoredSettings s = vx::ReadSettings(vx::IniFile::FromText(file.text));
    cycle.settings = vx::ToDppSettings(s);
    cycle.calibration = vx::ToCalibration(s);
    cycle.activity = vx::ToActivity(s);
  }

  std::vector<BufferInfo> buffers;
  std::int64_t skipped = 0;
  std::int64_t totalFrames = 0;
  std::string inputName = opt.input;
  std::string captureFailure;    // why the device cut a capture short
  std::uint64_t lostFrames = 0;  // input the device dropped because it was not taken in time
  std::string recordFailure;     // why --record stopped early
  // One buffer of interleaved stereo: two samples per frame.
  std::vector<std::int16_t> frames(2 * vx::kBufferFrames);
  // Pulls buffers until the source says no. Each one is processed and the clock advanced, then its
  // per-buffer deltas are recorded.
  auto process = [&](const BufferSource& next) {
    while (next(frames)) {
      const std::uint32_t before = cycle.measurement.counters.TotalPulses;
      // WindowCounts is a float; the difference is taken in double.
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
  // Chosen by extension: an input with a spectrum extension is loaded, and anything else, such as
  // "run.WAV", is read as a WAV file.
  if (!opt.captureDevice && spectrumFormat) {
    try {
      loaded = vx::LoadSpectrumFile(opt.input);
      // Fills the measurement and the calibration from the loaded spectrum.
      vx::LoadMeasurement(*loaded, opt.input, cycle.measurement, cycle.calibration);
    } catch (const vx::SpectrumFileError& e) {
      Refuse(e.what());
    }
    // --start-time replaces the start stored in the file.
    if (opt.startTime) loaded->start = opt.startTime;
    // An untitled spectrum is named after the file, without its directory.
    if (loaded->title.empty()) loaded->title = std::filesystem::path(opt.input).filename().string();
  } else if (!opt.captureDevice) {
    try {
      vx::WavReader reader(opt.input);
      totalFrames = reader.frames();
      process([&](std::span<std::int16_t> out) {
        const std::int64_t got = reader.Read(out);
        // Only full buffers are processed. A short read ends the loop and its frame count becomes
        // `skipped`, which is 0 when the length is an exact multiple.
        if (got == vx::kBufferFrames) return true;
        skipped = got;
        return false;
      });
      // The recording ended when it was last written.
      struct stat st {};
      if (opt.startTime) {
        cycle.measurement.spectrumClock.Start = *opt.startTime;
      } else if (::stat(opt.input.c_str(), &st) == 0) {
        // Modification time less the length in whole seconds: 3969000 frames at 44100 Hz move the
        // start back 90 s.
        cycle.measurement.spectrumClock.Start = vx::LocalWallTime(
            static_cast<std::int64_t>(st.st_mtime) - totalFrames / vx::kSampleRate);
      }
    } catch (const vx::WavError& e) {
      Refuse(e.what());
    }
  }
#ifdef VELANTRIX_HAVE_CAPTURE
  else {
    inputName = opt.captureTestSignal ? "the test signal (synthetic)"
                                      : "input device " + std::to_string(*opt.captureDevice);
    CaptureWaiter waiter;
    const vx::CaptureOpenResult opened = opt.captureTestSignal
                                             ? device->OpenTestSignal(waiter)
                                             : device->Open(*opt.captureDevice, waiter);
    // An open that fails is refused before anything is processed.
    if (!opened.ok) Refuse("cannot open " + inputName + ": " + opened.errorText);
    if (!opened.note.empty()) std::fprintf(stderr, "velantrix-dpp: %s\n", opened.note.c_str());
    std::unique_ptr<vx::RecordingWriter> recording;
    if (!opt.record.empty()) {
      try {
        recording = std::make_unique<vx::RecordingWriter>(opt.record);
      } catch (const vx::WavError& e) {
        // Closed first, because Refuse exits the process.
        device->Close();
        Refuse(e.what());
      }
    }
    // Installed only once the device is open. The handler sets a flag, which Wait notices within
    // its 100 ms poll.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // The device records into its own buffer; each full one is copied out and
    // the buffer handed straight back, as the program does.
    std::vector<std::int16_t> captureBuffer(2 * vx::kBufferFrames);
    std::printf("capturing %d s from %s\n", opt.seconds, inputName.c_str());
    std::fflush(stdout);
    // One buffer is queued before the loop, and each full one is queued again only while more are
    // wanted.
    device->Queue(captureBuffer);
    std::int32_t captured = 0;
    process([&](std::span<std::int16_t> out) {
      // Ends after `seconds` buffers.
      if (captured == opt.seconds) return false;
      // A fault or 5 s of silence fills captureFailure. Ctrl+C leaves it empty, so a stopped
      // capture can still exit with kOk.
      switch (waiter.Wait(std::chrono::seconds(5), &captureFailure)) {
        case CaptureWaiter::Outcome::Full:
          break;
        case CaptureWaiter::Outcome::Stopped:
        case CaptureWaiter::Outcome::Failed:
          return false;
      }
      // Recorded first, exactly as captured; a write error ends the recording only.
      if (recording && !recording->Write(captureBuffer)) {
        recordFailure = recording->error();
        std::fprintf(stderr, "velantrix-dpp: recording stopped: %s\n", recordFailure.c_str());
        recording.reset();
      }
      // Copied out before the buffer is queued again, since the device writes into it.
      std::copy(captureBuffer.begin(), captureBuffer.end(), out.begin());
      if (++captured < opt.seconds) device->Queue(captureBuffer);
      return true;
    });
    // Read before Close.
    lostFrames = device->LostFrames();
    device->Close();
    if (recording && !recording->Close()) {
      recordFailure = recording->error();
      std::fprintf(stderr, "velantrix-dpp: recording stopped: %s\n", recordFailure.c_str());
    }
    // Counts only the buffers captured.
    totalFrames = static_cast<std::int64_t>(captured) * vx::kBufferFrames;
    if (lostFrames > 0)
      std::fprintf(stderr,
                   "velantrix-dpp: %llu frames of input were lost: they came faster than they were "
                   "processed\n",
                   static_cast<unsigned long long>(lostFrames));
    if (!captureFailure.empty())
      std::fprintf(stderr, "velantrix-dpp: capture ended after %d s: %s\n", captured,
                   captureFailure.c_str());
  }
#endif

  const vx::Measurement& m = cycle.measurement;
  FitReport fit;
  // Fitted on the final histogram in all three input modes.
  if (opt.fit.wanted) fit = RunFit(m.SpectrumHistogram(), opt.fit);

  std::vector<vx::FileToWrite> outputs;
  if (!opt.spectrum.empty())
    outputs.push_back({opt.spectrum, vx::SpectrumCsv(m.SpectrumHistogram())});
  if (!opt.big.empty()) outputs.push_back({opt.big, vx::BigFileBytes(m.MossbauerTable())});
  // A loaded spectrum is written as loaded; otherwise one is built from the measurement.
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
      // Buffers are numbered from 1.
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
    j.Key("lost_frames").Integer(static_cast<std::int64_t>(lostFrames));
    j.Key("total_pulses").Integer(m.counters.TotalPulses);
    j.Key("total_time").Number(m.counters.TotalTime);
    j.Key("window_counts").Number(m.counters.WindowCounts);
    j.Key("real_time").Number(m.spectrumClock.RealTime);
    j.Key("live_time").Number(m.spectrumClock.LiveTime);
    j.Key("live_time_reliable").Bool(m.spectrumClock.LiveTimeReliable);
    // The last buffer's sync text, or the measurement's when no buffer was processed.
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
  // The report is printed only after every output was written.
  if (!WriteOutputs(outputs)) return kFailed;

  const float t = m.counters.TotalTime;
  // A loaded spectrum gets a short report and no buffer figures.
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
  // The average rate is printed only for a positive total time.
  if (t > 0.0f)
    std::printf("  AvgCountSpeed: %.3f [1/s]", m.counters.TotalPulses / static_cast<double>(t));
  const vx::SpectrumClock& clock = m.spectrumClock;
  // Dead time is printed only when real time is positive.
  if (clock.RealTime > 0.0) {
    std::printf("\n  LiveTime: %.1f [s]  Dead time: %.1f %%%s", clock.LiveTime,
                vx::DeadTimePercent(clock.LiveTime, clock.RealTime),
                clock.LiveTimeReliable ? "" : " (past the rate the correction holds to)");
    if (clock.LiveTime > 0.0)
      std::printf("  corrected AvgCountSpeed: %.3f [1/s] (per live second)",
                  m.counters.TotalPulses / clock.LiveTime);
  }
  std::printf("\n  %s", m.sync.Text.c_str());
  // A newline is added unless the sync text already ends with one.
  if (m.sync.Text.empty() || m.sync.Text.back() != '\n') std::printf("\n");
  if (opt.fit.wanted) PrintFitReport(fit, opt.fit, cycle.calibration);
  // A capture that the device cut short still wrote what it had, but is no success.
  if (!captureFailure.empty() || !recordFailure.empty()) return kFailed;
  return kOk;
}

// main exits through ExitNow, so after a capture the global destructors are skipped.
int main(int argc, char** argv) {
  // RunTool has closed and destroyed the capture devices when it returns.
  ExitNow(RunTool(argc, argv));
}
