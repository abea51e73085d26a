// velantrix-gen writes recordings of known content; velantrix-dpp must find it
// again, with the same results as the acquisition cycle run in-process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "io/BigFile.h"
#include "io/SpectrumCsv.h"
#include "io/WavFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using test::Tool;

std::vector<std::uint32_t> ParseSpectrum(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "channel,count");
  std::vector<std::uint32_t> counts;
  while (std::getline(in, line)) {
    const auto comma = line.find(',');
    EXPECT_EQ(std::stoi(line.substr(0, comma)), static_cast<int>(counts.size()));
    counts.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(comma + 1))));
  }
  return counts;
}

// A minimal PCM WAV header and data, for formats the generator never writes.
void WriteWav(const std::string& path, int rate, int bits, int channels, int frames) {
  const int block = channels * bits / 8;
  const std::uint32_t data = static_cast<std::uint32_t>(frames * block);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * block));
  u16(static_cast<std::uint16_t>(block));
  u16(static_cast<std::uint16_t>(bits));
  out.write("data", 4);
  u32(data);
  std::vector<char> zeros(data, 0);
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

class Tools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    // One line at height 500 (4 % FWHM), 300 pulses/s, 10 Hz sync, 10.5 s.
    const std::string cmd = Tool("velantrix-gen") + " " + dir_->file("line.wav") +
                            " --seconds 10.5 --rate 300 --line 500:1:4 --compton 0:0 --dip 0"
                            " --sync 10 --noise 0.5 --seed 7";
    std::string out;
    ASSERT_EQ(test::Run(cmd, &out), 0) << out;
    // "wrote ...: 10.500 s, N pulses, ..."
    const auto s = out.find(" s, ");
    ASSERT_NE(s, std::string::npos) << out;
    generated_ = std::stod(out.substr(s + 4));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string File(const std::string& name) { return dir_->file(name); }
  static bool Exists(const std::string& name) { return std::filesystem::exists(File(name)); }

  static test::TempDir* dir_;
  static double generated_;  // pulses in the whole recording
};
test::TempDir* Tools::dir_ = nullptr;
double Tools::generated_ = 0.0;

TEST_F(Tools, ProcessingFindsTheGeneratedContent) {
  std::string out;
  const std::string cmd = Tool("velantrix-dpp") + " --spectrum " + File("s.csv") + " --big " +
                          File("m.big") + " --summary " + File("s.json") + " --rates " +
                          File("r.csv") + " " + File("line.wav");
  ASSERT_EQ(test::Run(cmd, &out), 0) << out;
  EXPECT_NE(out.find("10 buffers"), std::string::npos) << out;
  EXPECT_NE(out.find("22050 frames at the end skipped"), std::string::npos) << out;

  // The line: the largest channel above the noise region sits at the line's
  // height (the sampled top of a pulse lies a little below its true peak), and
  // most of the pulses of the processed 10 s are in it. Piled-up pulses (two
  // fronts within one front duration) merge or spread, some 15 % at 300/s.
  const auto spectrum = ParseSpectrum(test::ReadFile(File("s.csv")));
  ASSERT_EQ(spectrum.size(), 1024u);
  std::size_t peak = 100;
  std::uint64_t inLine = 0;
  for (std::size_t c = 100; c < spectrum.size(); ++c) {
    if (c >= 400 && c <= 600) inLine += spectrum[c];
    if (spectrum[c] > spectrum[peak]) peak = c;
  }
  EXPECT_TRUE(test::Near(static_cast<double>(peak), 498.0, 6.0));
  const double expected = generated_ * 10.0 / 10.5;
  EXPECT_GT(static_cast<double>(inLine), 0.8 * expected);
  EXPECT_LT(static_cast<double>(inLine), 1.02 * expected);

  const std::string summary = test::ReadFile(File("s.json"));
  EXPECT_NE(summary.find("\"sync_text\":\"Sync: 10.00 Hz\\n\""), std::string::npos) << summary;
  // Whole values, each followed by the next key: 10 is not the start of 100 or 10.5.
  EXPECT_NE(summary.find("\"sync_frequency\":10,\"buffers\":"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"total_time\":10,\"window_counts\":0,\"real_time\":10,"),
            std::string::npos)
      << summary;
  std::size_t buffers = 0;
  for (std::size_t at = summary.find("{\"pulses\":"); at != std::string::npos;
       at = summary.find("{\"pulses\":", at + 1))
    ++buffers;
  EXPECT_EQ(buffers, 10u);
  // The live time: the recording's and each buffer's, below the real time.
  EXPECT_NE(summary.find("\"live_time_reliable\":true"), std::string::npos) << summary;
  const std::size_t liveAt = summary.find("\"live_time\":");
  ASSERT_NE(liveAt, std::string::npos);
  const double live = std::stod(summary.substr(liveAt + 12));
  EXPECT_GT(live, 7.0);
  EXPECT_LT(live, 10.0);

  // --rates: the same buffers, one line each, adding up to the totals.
  std::istringstream rates(test::ReadFile(File("r.csv")));
  std::string row;
  std::getline(rates, row);
  EXPECT_EQ(row, "buffer,real_time,live_time,total_counts,window_counts");
  long total = 0, rows = 0;
  double liveSum = 0.0;
  while (std::getline(rates, row)) {
    ++rows;
    int buffer = 0, counts = 0;
    double real = 0.0, liveTime = 0.0, window = -1.0;
    ASSERT_EQ(
        std::sscanf(row.c_str(), "%d,%lf,%lf,%d,%lf", &buffer, &real, &liveTime, &counts, &window),
        5)
        << row;
    EXPECT_EQ(buffer, rows);
    EXPECT_EQ(real, 1.0);
    EXPECT_LT(liveTime, 1.0);
    EXPECT_EQ(window, 0.0);  // no calibration: no activity window
    total += counts;
    liveSum += liveTime;
  }
  EXPECT_EQ(rows, 10);
  const std::size_t totalAt = summary.find("\"total_pulses\":");
  EXPECT_EQ(total, std::stol(summary.substr(totalAt + 15)));
  EXPECT_NEAR(liveSum, live, 1e-9);

  // The Mossbauer table: the line's bands (rows 56..69 hold heights 448..559)
  // hold the synced pulses: about 0.9 (nine of ten periods) x 0.82 (outside
  // the turnaround margins) of them.
  const std::string big = test::ReadFile(File("m.big"));
  ASSERT_EQ(big.size(), 528384u);
  auto count = [&](int row, int column) {
    std::uint32_t v;
    std::memcpy(&v, big.data() + 4096 * row + 4 * column, 4);
    return v;
  };
  // Rows below 8 (heights under 64) hold the noise picked up on the pulses' tails.
  std::uint64_t line = 0, elsewhere = 0;
  for (int r = 8; r < 129; ++r)
    for (int c = 0; c < 1024; ++c) (r >= 56 && r <= 69 ? line : elsewhere) += count(r, c);
  EXPECT_GT(static_cast<double>(line), 0.6 * expected);
  EXPECT_LT(static_cast<double>(line), 0.8 * expected);
  EXPECT_LT(elsewhere, line / 4);
}

TEST_F(Tools, ToolAndInProcessCycleAgreeExactly) {
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --spectrum " + File("a.csv") + " --big " +
                          File("a.big") + " " + File("line.wav"),
                      &out),
            0)
      << out;
  AcquisitionCycle cycle;
  WavReader reader(File("line.wav"));
  std::vector<std::int16_t> frames(2 * kBufferFrames);
  while (reader.Read(frames) == kBufferFrames) {
    cycle.ProcessBuffer(frames);
    cycle.AdvanceTime();
  }
  EXPECT_EQ(test::ReadFile(File("a.csv")), SpectrumCsv(cycle.measurement.SpectrumHistogram()));
  ASSERT_EQ(
      test::Run(Tool("velantrix-dpp") + " --summary " + File("a.json") + " " + File("line.wav"),
                &out),
      0)
      << out;
  const std::string total =
      "\"total_pulses\":" + std::to_string(cycle.measurement.counters.TotalPulses) +
      ",\"total_time\":";
  EXPECT_NE(test::ReadFile(File("a.json")).find(total), std::string::npos) << total;
  EXPECT_EQ(test::ReadFile(File("a.big")), BigFileBytes(cycle.measurement.MossbauerTable()));
}

TEST_F(Tools, SettingsFileAndMonoInput) {
  std::string out;
  // Gain 5 puts the line at 500 >> 5 = 15; the monitor of a mono recording is the same signal.
  test::WriteFile(File("gain.ini"), "[Settings]\nGain=5\nMinPulseHeight=1\n");
  ASSERT_EQ(
      test::Run(
          Tool("velantrix-gen") + " " + File("mono.wav") +
              " --mono --seconds 2 --rate 1000 --line 500:1:4 --compton 0:0 --sync 0 --seed 3",
          &out),
      0)
      << out;
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --settings " + File("gain.ini") + " --spectrum " +
                          File("g.csv") + " " + File("mono.wav"),
                      &out),
            0)
      << out;
  const auto spectrum = ParseSpectrum(test::ReadFile(File("g.csv")));
  std::size_t peak = 0;
  for (std::size_t c = 0; c < spectrum.size(); ++c)
    if (spectrum[c] > spectrum[peak]) peak = c;
  EXPECT_EQ(peak, 15u);
  EXPECT_NE(out.find("Sync: NOT DETECTED"), std::string::npos) << out;
}

TEST_F(Tools, GeneratorRefusesNumbersItCannotUse) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--seed -1", "--seed must be a whole number"},
      {"--seed 1e30", "--seed must be a whole number"},
      {"--seed 2.5", "--seed must be a whole number"},
      {"--decay 1e300", "--rise and --decay must be 1 .. 44100"},
      {"--rise 44101", "--rise and --decay must be 1 .. 44100"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(
        test::Run(Tool("velantrix-gen") + " " + File("g.wav") + " --seconds 1 " + c.args, &out), 2)
        << c.args << "\n"
        << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    EXPECT_FALSE(Exists("g.wav")) << c.args;
  }
}

TEST_F(Tools, BadInputIsRefusedAndLeavesNoOutput) {
  WriteWav(File("48k.wav"), 48000, 16, 2, 1000);
  WriteWav(File("24bit.wav"), 44100, 24, 2, 1000);
  WriteWav(File("8bit.wav"), 44100, 8, 1, 1000);
  WriteWav(File("quad.wav"), 44100, 16, 4, 1000);
  test::WriteFile(File("junk.wav"), "this is no sound file");
  test::WriteFile(File("large.ini"), "[Settings]\n;" + std::string(1 << 20, 'x'));
  ::mkfifo(File("fifo.ini").c_str(), 0644);
  struct Case {
    std::string args;
    int code;
    std::string says;
  };
  const std::string outputs = " --spectrum " + File("x.csv") + " --summary " + File("x.json") + " ";
  const Case cases[] = {
      {"", 2, "no input file"},
      {outputs + File("missing.wav"), 2, "missing.wav"},
      {outputs + File("48k.wav"), 2, "44100 Hz is needed"},
      {outputs + File("24bit.wav"), 2, "16-bit"},
      {outputs + File("8bit.wav"), 2, "16-bit"},
      {outputs + File("quad.wav"), 2, "4 channels"},
      {outputs + File("junk.wav"), 2, "junk.wav"},
      {outputs + "--settings " + File("none.ini") + " " + File("line.wav"), 2,
       "settings file not found"},
      {outputs + "--settings " + File("large.ini") + " " + File("line.wav"), 2,
       "large.ini: larger than 1 MB"},
      {outputs + "--settings " + File("fifo.ini") + " " + File("line.wav"), 2,
       "fifo.ini: not a regular file"},
      {outputs + "--bogus " + File("line.wav"), 2, "unknown option --bogus"},
      {"--spectrum", 2, "--spectrum needs a file name"},
      // Each option without its value names the value it misses.
      {"--fit", 2, "--fit needs a channel range B:E"},
      {File("line.wav") + " --fit 10:100 --refine", 2, "--refine needs a number of refinements"},
      {"--capture", 2, "--capture needs a device number"},
      {"--capture 0 --seconds", 2, "--seconds needs a number of seconds"},
      {"--settings", 2, "--settings needs a file name"},
      // A refinement count beyond any use is refused before the recording is read
      // (a missing input shows that nothing was opened); the largest one is not.
      {"--fit 10:100 --refine 10001 " + File("missing.wav"), 2, "--refine needs a count from 0"},
      {"--fit 10:100 --refine 1000000000 " + File("missing.wav"), 2, "to 10000"},
      {"--fit 10:100 --refine 10000 " + File("missing.wav"), 2, "missing.wav"},
      {outputs + File("line.wav") + " " + File("line.wav"), 2, "more than one input"},
      // An unwritable output: no output at all, not even the writable one.
      {"--summary " + File("x.json") + " --spectrum " + File("no/dir/x.csv") + " " +
           File("line.wav"),
       1, "cannot write"},
      // The last output fails while the earlier ones are writable: none of them appears.
      {"--spectrum " + File("x.csv") + " --big " + File("x.big") + " --summary " +
           File("no/dir/x.json") + " " + File("line.wav"),
       1, "cannot write " + File("no/dir/x.json")},
      {"--spectrum " + File("x.csv") + " --big " + File("x.big") + " --summary " +
           File("folder.json") + " " + File("line.wav"),
       1, "cannot write " + File("folder.json")},
  };
  std::filesystem::create_directory(File("folder.json"));
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(test::Run(Tool("velantrix-dpp") + " " + c.args, &out), c.code) << c.args << "\n"
                                                                             << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    EXPECT_FALSE(Exists("x.csv")) << c.args;
    EXPECT_FALSE(Exists("x.json")) << c.args;
    EXPECT_FALSE(Exists("x.big")) << c.args;
  }
  EXPECT_TRUE(std::filesystem::is_empty(File("folder.json")));
  // Nothing half-written is left in the folder either.
  for (auto& e : std::filesystem::directory_iterator(dir_->path()))
    EXPECT_EQ(e.path().filename().string().find("x."), std::string::npos) << e.path();
}

TEST_F(Tools, AnOutputOnTheInputsOrOnAnotherOutputIsRefusedBeforeProcessing) {
  const std::string in = File("clash.wav");
  const std::string ini = File("clash.ini");
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-gen") + " " + in + " --seconds 1 --rate 100", &out), 0)
      << out;
  test::WriteFile(ini, "[Settings]\nGain=1\n");
  const std::string recording = test::ReadFile(in);
  std::filesystem::create_directory(File("sub"));
  std::filesystem::create_symlink(in, File("sub/link.wav"));
  std::filesystem::create_hard_link(ini, File("sub/hard.ini"));
  std::filesystem::create_symlink(File("sub/new.csv"), File("dangling"));
  struct Case {
    std::string args;
    std::string says;
  };
  const std::string settings = " --settings " + ini + " ";
  const Case cases[] = {
      {"--spectrum " + in + " " + in, "would overwrite the input file"},
      {"--summary " + File("sub/link.wav") + " " + in, "would overwrite the input file"},
      {"--big " + File("sub/../clash.wav") + " " + in, "would overwrite the input file"},
      {settings + "--spectrum " + ini + " " + in, "would overwrite the settings file"},
      {settings + "--summary " + File("sub/hard.ini") + " " + in,
       "would overwrite the settings file"},
      {"--spectrum " + File("x.csv") + " --summary " + File("x.csv") + " " + in,
       "are the same file"},
      {"--spectrum " + File("sub/new.csv") + " --big " + File("sub/./../sub/new.csv") + " " + in,
       "are the same file"},
      {"--spectrum " + File("dangling") + " --summary " + File("sub/new.csv") + " " + in,
       "are the same file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::Run(Tool("velantrix-dpp") + " " + c.args, &out), 2) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    EXPECT_EQ(out.find("buffers of"), std::string::npos) << c.args << "\n" << out;
    EXPECT_EQ(test::ReadFile(in), recording) << c.args;
    EXPECT_EQ(test::ReadFile(ini), "[Settings]\nGain=1\n") << c.args;
    EXPECT_FALSE(Exists("x.csv")) << c.args;
    EXPECT_FALSE(Exists("sub/new.csv")) << c.args;
  }
}

// Outputs that are no regular files are written as streams and stay what they
// were; nothing is renamed over them. Standard output is named "/dev/fd/1": its
// twin "/dev/stdout" sits in /dev, where a faulty writer would replace the
// machine's own link, while nothing can be created beside "/dev/fd/1".
TEST_F(Tools, OutputsThatAreNoRegularFilesAreWrittenAsStreams) {
  const std::string in = File("stream.wav");
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-gen") + " " + in + " --seconds 1 --rate 100", &out), 0)
      << out;
  const std::string dpp = Tool("velantrix-dpp") + " ";
  namespace fs = std::filesystem;
  auto typeOf = [](const std::string& p) { return fs::symlink_status(p).type(); };

  // Standard output, a pipe here.
  ASSERT_EQ(test::Run(dpp + "--summary /dev/fd/1 " + in, &out), 0) << out;
  EXPECT_EQ(out.rfind("{\"input\":", 0), 0u) << out;
  EXPECT_NE(out.find("1 buffers of"), std::string::npos) << out;
  // Standard output redirected to a file: the summary, then the report, in order.
  ASSERT_EQ(test::Run(dpp + "--summary /dev/fd/1 " + in + " > " + File("out.txt"), &out), 0) << out;
  const std::string redirected = test::ReadFile(File("out.txt"));
  EXPECT_EQ(redirected.rfind("{\"input\":", 0), 0u) << redirected;
  const std::size_t report = redirected.find("1 buffers of");
  EXPECT_NE(report, std::string::npos) << redirected;
  EXPECT_GT(report, redirected.find("\"buffers\":")) << redirected;

  // A FIFO with a reader gets the spectrum; the regular output beside it appears too.
  const std::string fifo = File("spectrum.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(
      test::Run(dpp + "--spectrum " + fifo + " --summary " + File("s1.json") + " " + in, &out), 0)
      << out;
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_EQ(got.rfind("channel,count\n0,", 0), 0u) << got.substr(0, 40);
  EXPECT_EQ(ParseSpectrum(got).size(), 1024u);
  EXPECT_EQ(typeOf(fifo), fs::file_type::fifo);
  EXPECT_TRUE(Exists("s1.json"));

  // Without a reader the write fails at once, and the regular output does not appear.
  EXPECT_EQ(
      test::Run(dpp + "--spectrum " + fifo + " --summary " + File("s2.json") + " " + in, &out), 1);
  EXPECT_NE(out.find("no process reads from it"), std::string::npos) << out;
  EXPECT_EQ(typeOf(fifo), fs::file_type::fifo);
  EXPECT_FALSE(Exists("s2.json"));

  // A folder cannot be written; it stays a folder with nothing beside it.
  fs::create_directory(File("folder.csv"));
  EXPECT_EQ(test::Run(dpp + "--spectrum " + File("folder.csv") + " " + in, &out), 1) << out;
  EXPECT_NE(out.find("cannot write"), std::string::npos) << out;
  EXPECT_EQ(typeOf(File("folder.csv")), fs::file_type::directory);

  // A null device of the test's own (root may make one; elsewhere this part is left out).
  const std::string null = File("null");
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(test::Run(dpp + "--big " + null + " --summary " + null + " " + in, &out), 0) << out;
    EXPECT_EQ(typeOf(null), fs::file_type::character);
  }
  // Whatever happened, no temporary file was left.
  for (auto& e : fs::directory_iterator(dir_->path()))
    EXPECT_EQ(e.path().filename().string().find(".vxtmp-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace vx
