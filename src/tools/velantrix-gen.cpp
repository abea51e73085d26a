// velantrix-gen: writes a synthetic detector recording (44100 Hz, 16-bit).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/TestSignal.h"
#include "common/Constants.h"
#include "io/TextConvert.h"
#include "io/WavFile.h"

namespace {

// Printed to stdout for --help and to stderr after each error; the ranges it lists for --seconds,
// --rate, --rise, --decay and --sync are the ones main checks after parsing.
const char* kUsage =
    "usage: velantrix-gen OUT.wav [options]\n"
    "  --seconds S          length in seconds (default 10)\n"
    "  --rate R             mean pulses per second (default 2000)\n"
    "  --line H:W:FWHM      a line at height H (sample steps), weight W, FWHM in %;\n"
    "                       repeatable, replaces the built-in Cs-137-like lines\n"
    "  --compton EDGE:W     continuum up to EDGE with weight W (0:0 for none)\n"
    "  --noise RMS          Gaussian noise in sample steps (default 0.5)\n"
    "  --baseline B         baseline offset (default 0)\n"
    "  --rise N             pulse front in samples, 1 .. 44100 (default 10)\n"
    "  --decay N            tail time constant in samples, 1 .. 44100 (default 40)\n"
    "  --sync HZ            Mossbauer sync frequency, 0 for none (default 10)\n"
    "  --sync-amplitude A   depth of the sync pulses (default 8000)\n"
    "  --dip D              Mossbauer dip depth 0..1 (default 0.3)\n"
    "  --seed N             random seed, a whole number from 0 up (default 1)\n"
    "  --mono               write one channel instead of two\n";

// Every parse and range error ends here with the reason, then the usage text, then exit status 2,
// distinct from the status 1 main returns when generation throws.
[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "velantrix-gen: %s\n", why.c_str());
  std::fputs(kUsage, stderr);
  std::exit(2);
}

// A null text means the option was the last argument, so the message shows "(missing)" instead of
// an empty value.
double Number(const std::string& option, const char* text) {
  auto v = vx::ParseFloat(text ? text : "");
  if (!v) Usage("bad number for " + option + ": " + (text ? text : "(missing)"));
  return *v;
}

std::vector<double> Numbers(const std::string& option, const char* text, std::size_t count) {
  std::vector<double> out;
  std::string s = text ? text : "";
  std::size_t start = 0;
  while (true) {
    auto colon = s.find(':', start);
    // On the last piece colon is npos, and substr clamps the oversized length to the rest of the
    // string.
    out.push_back(Number(option, s.substr(start, colon - start).c_str()));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (out.size() != count) Usage("bad value for " + option + ": " + s);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  vx::TestSignalConfig config = vx::TestSignalConfig::CesiumLike();
  std::vector<vx::GammaLine> lines;
  double seconds = 10.0;
  bool mono = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value even if it starts with '-', so "--baseline -5" works;
    // at the end of argv it returns null without advancing i.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--seconds") {
      seconds = Number(a, value());
    } else if (a == "--rate") {
      config.rate = Number(a, value());
    } else if (a == "--line") {
      auto v = Numbers(a, value(), 3);
      lines.push_back({v[0], v[1], v[2]});
    } else if (a == "--compton") {
      auto v = Numbers(a, value(), 2);
      config.comptonEdge = v[0];
      config.comptonWeight = v[1];
    } else if (a == "--noise") {
      config.noiseRms = Number(a, value());
    } else if (a == "--baseline") {
      config.baseline = Number(a, value());
    } else if (a == "--rise") {
      config.riseSamples = Number(a, value());
    } else if (a == "--decay") {
      config.decaySamples = Number(a, value());
    } else if (a == "--sync") {
      config.syncHz = Number(a, value());
    } else if (a == "--sync-amplitude") {
      config.syncAmplitude = Number(a, value());
    } else if (a == "--dip") {
      config.dipDepth = Number(a, value());
    } else if (a == "--seed") {
      const double seed = Number(a, value());
      // Whole and inside 64 bits, or the conversion below has no defined result.
      if (!(seed >= 0.0 && seed < 0x1p64 && seed == std::floor(seed)))
        Usage("--seed must be a whole number from 0 up");
      config.seed = static_cast<std::uint64_t>(seed);
    } else if (a == "--mono") {
      mono = true;
    } else if (!a.empty() && a[0] == '-') {
      // Any other word led by a dash is rejected, including a lone "-".
      Usage("unknown option " + a);
    } else if (out.empty()) {
      // The first bare word is the output path; a second one is an error.
      out = a;
    } else {
      Usage("more than one output file");
    }
  }
  if (out.empty()) Usage("no output file");
  // Written as !(seconds > 0.0) so that a NaN, which fails every comparison, is also rejected;
  // 86400 is one day.
  if (!(seconds > 0.0) || seconds > 86400.0) Usage("--seconds must be above 0 and at most 86400");
  if (config.rate < 0.0 || config.rate > 44100.0) Usage("--rate must be 0 .. 44100");
  if (!(config.riseSamples >= 1.0 && config.riseSamples <= 44100.0) ||
      !(config.decaySamples >= 1.0 && config.decaySamples <= 44100.0))
    Usage("--rise and --decay must be 1 .. 44100");
  if (config.syncHz < 0.0 || config.syncHz > 1000.0) Usage("--sync must be 0 .. 1000");
  // Each --line adds to the list, and any --line at all replaces every built-in line together;
  // with none, the lines from CesiumLike stay.
  if (!lines.empty()) config.lines = lines;

  try {
    vx::TestSignalGenerator gen(config);
    vx::WavWriter writer(out, mono ? 1 : 2);
    // Adding 0.5 before truncating rounds to the nearest frame: 0.00002 s at 44100 Hz is 0.882
    // frames and becomes 1.
    const auto total = static_cast<std::int64_t>(seconds * vx::kSampleRate + 0.5);
    // Sized for two channels so one buffer serves both modes; mono uses only its first n values.
    std::vector<std::int16_t> buffer(2 * vx::kBufferFrames);
    for (std::int64_t done = 0; done < total;) {
      // Every chunk is kBufferFrames frames except the last, which holds the remainder.
      const auto n =
          static_cast<std::size_t>(std::min<std::int64_t>(vx::kBufferFrames, total - done));
      if (mono) {
        gen.FillMono(std::span(buffer).first(n));
        writer.Write(std::span<const std::int16_t>(buffer).first(n));
      } else {
        gen.Fill(std::span(buffer).first(2 * n));
        writer.Write(std::span<const std::int16_t>(buffer).first(2 * n));
      }
      done += static_cast<std::int64_t>(n);
    }
    // Reached only after all frames are written; if anything throws, the catch skips it and main
    // returns 1.
    writer.Finish();
    // The pulse counts are read from the generator after the run, and the length shown comes from
    // the rounded frame total, not the requested seconds.
    std::printf("velantrix-gen: wrote %s: %.3f s, %llu pulses, %llu sync pulses\n", out.c_str(),
                static_cast<double>(total) / vx::kSampleRate,
                static_cast<unsigned long long>(gen.pulsesGenerated()),
                static_cast<unsigned long long>(gen.syncPulsesGenerated()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velantrix-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
