// velantrix-dpp: runs the program's pulse processing over a recording, with
// the very same acquisition-cycle code the window uses, and writes the results.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "common/Constants.h"
#include "io/AtomicFile.h"
#include "io/BigFile.h"
#include "io/JsonWriter.h"
#include "io/SettingsFile.h"
#include "io/SpectrumCsv.h"
#include "io/WavFile.h"

namespace {

const char* kUsage =
    "usage: velantrix-dpp [--settings FILE.ini] [--spectrum OUT.csv] [--big OUT.big]\n"
    "                     [--summary OUT.json] INPUT.wav\n"
    "  INPUT.wav      44100 Hz 16-bit PCM, stereo (left is the detector) or mono\n"
    "  --settings     the program's settings file (defaults when not given)\n"
    "  --spectrum     the 1024-channel pulse-height spectrum as CSV\n"
    "  --big          the Mossbauer table as a raw .big file\n"
    "  --summary      counts, rates and the sync of every buffer as JSON\n";

enum ExitCode { kOk = 0, kFailed = 1, kRefused = 2 };

struct Options {
  std::string settings, spectrum, big, summary, input;
};

[[noreturn]] void Refuse(const std::string& why, bool showUsage = false) {
  std::fprintf(stderr, "velantrix-dpp: %s\n", why.c_str());
  if (showUsage) std::fputs(kUsage, stderr);
  std::exit(kRefused);
}

Options ParseArguments(int argc, char** argv) {
  Options o;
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
    } else if (a.size() > 1 && a[0] == '-') {
      Refuse("unknown option " + a, true);
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      Refuse("more than one input file: " + o.input + " and " + a, true);
    }
  }
  if (o.input.empty()) Refuse("no input file", true);
  return o;
}

struct BufferInfo {
  std::uint32_t pulses;
  std::string syncText;
};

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
  return kOk;
}
