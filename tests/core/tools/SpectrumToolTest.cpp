// velantrix-dpp's spectrum files: written from a recording, converted from a
// spectrum file, refused when malformed or too large for a measurement.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "io/CalibratedCsv.h"
#include "io/SpectrumCsv.h"
#include "io/SpectrumFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using test::Tool;

// Runs velantrix-dpp through test::Run, so the returned text holds standard output and standard
// error together; the exit code goes to *code, which must not be null.
std::string Dpp(const std::string& args, int* code) {
  std::string out;
  *code = test::Run(Tool("velantrix-dpp") + " " + args, &out);
  return out;
}

TEST(SpectrumTool, RecordingWritesEveryFormatWithItsStartTime) {
  test::TempDir dir;
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-gen") + " " + dir.file("r.wav") +
                          " --seconds 3 --rate 200 --line 400:1:4 --sync 10 --seed 5",
                      &out),
            0)
      << out;
  // The recording was finished at 2025-06-01 12:00:10 UTC and lasts 3 s.
  const std::int64_t finished = DaysFromCivil(2025, 6, 1) * 86400 + 12 * 3600 + 10;
  // Access and modification times are both set to `finished`; the checks below expect the start to
  // be `finished - 3`, so the tool takes the file's time as the end of the 3 s recording.
  const utimbuf times{static_cast<time_t>(finished), static_cast<time_t>(finished)};
  ASSERT_EQ(::utime(dir.file("r.wav").c_str(), &times), 0);
  // Two calibration points: channel 100 at 200 and channel 400 at 800 give a slope of (800 - 200)
  // / (400 - 100) = 2 and an offset of 200 - 100 * 2 = 0, which are the coefficients {0, 2}
  // checked below.
  test::WriteFile(dir.file("cal.ini"), "[Calibration]\nok=1\nch1=100\nE1=200\nch2=400\nE2=800\n");
  int code = 0;
  out = Dpp("--settings " + dir.file("cal.ini") + " --spectrum " + dir.file("s.csv") + " --n42 " +
                dir.file("s.n42") + " --spe " + dir.file("s.spe") + " --csv " + dir.file("c.csv") +
                " --npes " + dir.file("s.json") + " --mossbauer " + dir.file("m.csv") + " " +
                dir.file("r.wav"),
            &code);
  // ASSERT rather than EXPECT: if the tool failed, the files loaded below do not exist.
  ASSERT_EQ(code, 0) << out;
  const GammaSpectrum n42 = LoadSpectrumFile(dir.file("s.n42"));
  ASSERT_EQ(n42.counts.size(), 1024u);
  // The generator was asked for a rate of 200 over 3 s, about 600 pulses; the bound of 300 only
  // checks that a good share of them reached the spectrum.
  EXPECT_GT(n42.TotalCounts(), 300u);
  EXPECT_EQ(n42.realTime, 3);
  // The live time is the detector's: a little less than the real time.
  EXPECT_LT(n42.liveTime, 3);
  EXPECT_GT(n42.liveTime, 2.5);
  EXPECT_EQ(n42.energyCoefficients, (std::vector<double>{0, 2}));  // E = 200 + (c - 100) * 2
  ASSERT_TRUE(n42.start);
  // The same start is checked twice: as UTC seconds and as the local wall time of that instant.
  EXPECT_EQ(UtcSeconds(*n42.start), finished - 3);
  EXPECT_EQ(*n42.start, LocalWallTime(finished - 3));
  // The SPE, CSV and NPES outputs must load back to exactly the N42's counts.
  for (const char* name : {"s.spe", "c.csv", "s.json"})
    EXPECT_EQ(LoadSpectrumFile(dir.file(name)).counts, n42.counts) << name;
  // --spectrum keeps its form.
  std::vector<std::uint32_t> histogram(n42.counts.begin(), n42.counts.end());
  // SpectrumCsv takes 32-bit counts, so the loaded counts are copied into a uint32_t vector first.
  EXPECT_EQ(test::ReadFile(dir.file("s.csv")), SpectrumCsv(histogram.data()));
  const std::string moss = test::ReadFile(dir.file("m.csv"));
  EXPECT_EQ(moss.rfind("channel,count\n0,", 0), 0u);
  // 513 newlines are the header plus 512 rows, the same 512 entries the N42 carries.
  EXPECT_EQ(std::count(moss.begin(), moss.end(), '\n'), 513);
  EXPECT_EQ(n42.mossbauer.size(), 512u);  // the sync was there: the N42 carries it too

  // A start time given is written as given.
  out = Dpp("--start-time 2024-02-29T23:59:58-03:30 --npes " + dir.file("t.json") + " --n42 " +
                dir.file("t.n42") + " " + dir.file("r.wav"),
            &code);
  ASSERT_EQ(code, 0) << out;
  for (const char* name : {"t.json", "t.n42"})
    EXPECT_EQ(IsoDateTime(*LoadSpectrumFile(dir.file(name)).start), "2024-02-29T23:59:58-03:30");
  out = Dpp("--start-time yesterday " + dir.file("r.wav"), &code);
  // Exit code 2 marks an argument refused before any processing.
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find("--start-time needs an ISO 8601 date"), std::string::npos) << out;
}

TEST(SpectrumTool, SpectrumInputIsConvertedAndFitted) {
  test::TempDir dir;
  GammaSpectrum s;
  s.counts.assign(1000, 5);
  for (int c = 480; c < 520; ++c)
    s.counts[c] += static_cast<std::uint64_t>(2000 * std::exp(-0.5 * (c - 500) * (c - 500) / 36.0));
  s.realTime = 600;
  s.liveTime = 590;
  s.start = WallTime{DaysFromCivil(2023, 1, 2) * 86400, 120};
  s.energyCoefficients = {1.5, 1.4};
  // The input is written by the library's own SPE writer, so the test depends on its reader and
  // writer agreeing.
  test::WriteFile(dir.file("in.spe"), SpectrumFileText(s, SpectrumFormat::Spe));
  int code = 0;
  const std::string out =
      Dpp("--fit 470:530 --refine 5 --n42 " + dir.file("o.n42") + " --csv " + dir.file("o.csv") +
              " --spectrum " + dir.file("h.csv") + " " + dir.file("in.spe"),
          &code);
  ASSERT_EQ(code, 0) << out;
  // The report gives the file's own 1000 channels, not the 1024 of the padded measurement.
  EXPECT_NE(out.find("spectrum of 1000 channels"), std::string::npos) << out;
  // The peak at channel 500 is found; E(500) = 1.5 + 1.4 * 500 = 701.5 keV.
  EXPECT_NE(out.find("step 5: xi_2"), std::string::npos) << out;
  // The fitted energy is matched exactly as printed, with two decimals.
  EXPECT_NE(out.find("energy: 701.49 [keV]"), std::string::npos) << out;
  const GammaSpectrum n42 = LoadSpectrumFile(dir.file("o.n42"));
  EXPECT_EQ(n42.counts, s.counts);
  EXPECT_EQ(n42.realTime, 600);
  EXPECT_EQ(n42.liveTime, 590);
  EXPECT_EQ(n42.energyCoefficients, s.energyCoefficients);
  // Only wallSeconds is compared.
  EXPECT_EQ(n42.start->wallSeconds, s.start->wallSeconds);
  EXPECT_EQ(LoadSpectrumFile(dir.file("o.csv")).counts, s.counts);
  // --start-time replaces the file's own start.
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --start-time 2020-01-01T00:00:00Z --npes " +
                      dir.file("o.json") + " " + dir.file("in.spe")),
            0);
  EXPECT_EQ(IsoDateTime(*LoadSpectrumFile(dir.file("o.json")).start), "2020-01-01T00:00:00Z");
  // The measurement's 1024-channel form: the 24 channels beyond the file are empty.
  const std::string h = test::ReadFile(dir.file("h.csv"));
  // Channel 999 still holds the background count 5, and channel 1000 is the first padded, empty
  // row.
  EXPECT_NE(h.find("\n999,5\n1000,0\n"), std::string::npos);
}

TEST(SpectrumTool, LargeAndMalformedSpectraAreRefused) {
  test::TempDir dir;
  GammaSpectrum big;
  big.counts.assign(4096, 1);
  test::WriteFile(dir.file("big.json"), SpectrumFileText(big, SpectrumFormat::Npes));
  test::WriteFile(dir.file("empty.n42"), "");
  test::WriteFile(dir.file("neg.csv"), "0,1\n1,-3\n");
  test::WriteFile(dir.file("short.spe"), "$DATA:\n0 2\n1\n2\n");
  test::WriteFile(dir.file("cut.n42"), "<RadInstrumentData><RadMeasurement>");
  struct Case {
    std::string file;
    std::string says;
  };
  const Case cases[] = {
      {"big.json", "4096 channels; a measurement holds at most 1024"},
      {"empty.n42", "the file is empty"},
      {"neg.csv", "line 2: \"-3\" is not a count"},
      {"short.spe", "line 4: $DATA: declares 3 channels (0..2) but 2 counts follow"},
      {"cut.n42", "line 1: not well-formed XML"},
      {"missing.spe", "missing.spe: cannot open"},
  };
  for (const Case& c : cases) {
    int code = 0;
    const std::string out = Dpp("--n42 " + dir.file("x.n42") + " " + dir.file(c.file), &code);
    EXPECT_EQ(code, 2) << c.file << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.file << "\n" << out;
    // None of the refusals may leave the N42 output behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.n42")));
  }
  const std::string real = std::string(VELANTRIX_SOURCE_DIR) + "/../shared/real-spectra";
  // The skip comes after the synthetic cases, so their results still count when the directory is
  // absent.
  if (!std::filesystem::is_directory(real)) GTEST_SKIP() << "no real spectra at " << real;
  // Each real file has more channels than a measurement holds, and the error must give its exact
  // channel count.
  const std::pair<const char*, int> files[] = {{"specutils/Mn56_DetX_Shielded.n42", 16384},
                                               {"becquerel/Alcatraz14.spe", 8192},
                                               {"becquerel/SGM102432.csv", 4094}};
  for (const auto& [file, channels] : files) {
    int code = 0;
    const std::string out = Dpp(real + "/" + file, &code);
    EXPECT_EQ(code, 2) << file << "\n" << out;
    EXPECT_NE(out.find(std::to_string(channels) + " channels"), std::string::npos) << out;
  }
  // Every real file of at most 1024 channels converts.
  for (const auto& e : std::filesystem::recursive_directory_iterator(real)) {
    // Files with no recognised spectrum format are passed over, as is the provenance note.
    if (!SpectrumFormatOf(e.path().string()) || e.path().filename() == "PROVENANCE.txt") continue;
    const GammaSpectrum s = LoadSpectrumFile(e.path().string());
    // Spectra above 1024 channels are left out here; the refusal of such files is checked above.
    if (s.counts.size() > 1024) continue;
    int code = 0;
    const std::string out = Dpp("--npes " + dir.file("c.json") + " " + e.path().string(), &code);
    EXPECT_EQ(code, 0) << out;
    // c.json is rewritten on every pass, so each comparison sees only the file just converted.
    EXPECT_EQ(LoadSpectrumFile(dir.file("c.json")).counts, s.counts) << e.path();
  }
}

}  // namespace
}  // namespace vx
