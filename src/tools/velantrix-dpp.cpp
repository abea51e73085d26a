// velantrix-dpp: runs the program's pulse processing over a recording, with
// the very same acquisition-cycle code the window uses, and writes the results.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "analysis/FitReadout.h"
#include "analysis/PeakEstimate.h"
#include "analysis/PeakFit.h"
#include "common/Constants.h"
#include "io/AtomicFile.h"
#include "io/BigFile.h"
#include "io/JsonWriter.h"
#include "io/SettingsFile.h"
#include "io/SpectrumCsv.h"
#include "io/TextConvert.h"
#include "io/WavFile.h"

namespace {

const char* kUsage =
    "usage: velantrix-dpp [--settings FILE.ini] [--spectrum OUT.csv] [--big OUT.big]\n"
    "                     [--summary OUT.json] [--fit B:E [--refine N]] INPUT.wav\n"
    "  INPUT.wav      44100 Hz 16-bit PCM, stereo (left is the detector) or mono\n"
    "  --settings     the program's settings file (defaults when not given)\n"
    "  --spectrum     the 1024-channel pulse-height spectrum as CSV\n"
    "  --big          the Mossbauer table as a raw .big file\n"
    "  --summary      counts, rates and the sync of every buffer as JSON\n"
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
  std::string settings, spectrum, big, summary, input;
  FitRequest fit;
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
    } else if (a == "--fit") {
      std::string range;
      value(range);
      o.fit = ParseFitRange(range);
    } else if (a == "--refine") {
      value(refine);
    } else if (a.size() > 1 && a[0] == '-') {
      Refuse("unknown option " + a, true);
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      Refuse("more than one input file: " + o.input + " and " + a, true);
    }
  }
  if (o.input.empty()) Refuse("no input file", true);
  if (!refine.empty()) {
    if (!o.fit.wanted) Refuse("--refine needs --fit", true);
    const auto n = vx::ParseInteger(refine);
    if (!n || *n < 0) Refuse("--refine needs a count of 0 or more, not \"" + refine + "\"");
    o.fit.refinements = *n;
  }
  return o;
}

struct BufferInfo {
  std::uint32_t pulses;
  std::string syncText;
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
  try {
    vx::WavReader reader(opt.input);
    totalFrames = reader.frames();
    std::vector<std::int16_t> frames(2 * vx::kBufferFrames);
    for (;;) {
      const std::int64_t got = reader.Read(frames);
      if (got < vx::kBufferFrames) {
        skipped = got;
        break;
      }
      const std::uint32_t before = cycle.measurement.counters.TotalPulses;
      cycle.ProcessBuffer(frames);
      cycle.AdvanceTime();
      buffers.push_back({cycle.measurement.counters.TotalPulses - before, cycle.measurement.sync.Text});
    }
  } catch (const vx::WavError& e) {
    Refuse(e.what());
  }

  const vx::Measurement& m = cycle.measurement;
  FitReport fit;
  if (opt.fit.wanted) fit = RunFit(m.SpectrumHistogram(), opt.fit);

  std::vector<vx::FileToWrite> outputs;
  if (!opt.spectrum.empty()) outputs.push_back({opt.spectrum, vx::SpectrumCsv(m.SpectrumHistogram())});
  if (!opt.big.empty()) outputs.push_back({opt.big, vx::BigFileBytes(m.MossbauerTable())});
  if (!opt.summary.empty()) {
    vx::JsonWriter j;
    j.BeginObject();
    j.Key("input").String(opt.input);
    j.Key("frames").Integer(totalFrames);
    j.Key("skipped_frames").Integer(skipped);
    j.Key("total_pulses").Integer(m.counters.TotalPulses);
    j.Key("total_time").Number(m.counters.TotalTime);
    j.Key("window_counts").Number(m.counters.WindowCounts);
    j.Key("sync_text").String(buffers.empty() ? m.sync.Text : buffers.back().syncText);
    j.Key("sync_frequency").Number(m.sync.SyncFrequency);
    j.Key("buffers").BeginArray();
    for (const BufferInfo& b : buffers) {
      j.BeginObject().Key("pulses").Integer(b.pulses).Key("sync_text").String(b.syncText).EndObject();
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
  std::printf("%s: %zu buffers of %d frames", opt.input.c_str(), buffers.size(), vx::kBufferFrames);
  if (skipped > 0) std::printf(", %lld frames at the end skipped (less than one buffer)", static_cast<long long>(skipped));
  std::printf("\n  TotalPulses: %u  TotalTime: %.1f [s]", m.counters.TotalPulses, static_cast<double>(t));
  if (t > 0.0f) std::printf("  AvgCountSpeed: %.3f [1/s]", m.counters.TotalPulses / static_cast<double>(t));
  std::printf("\n  %s", m.sync.Text.c_str());
  if (m.sync.Text.empty() || m.sync.Text.back() != '\n') std::printf("\n");
  if (opt.fit.wanted) PrintFitReport(fit, opt.fit, cycle.calibration);
  return kOk;
}
