/*
 * Tests spectrum files in four formats (N42, SPE, CSV, NPES JSON). SpectrumFileText writes a
 * GammaSpectrum and ParseSpectrumText reads it back, and the cases record which fields each format
 * keeps. MeasuredSpectrum turns a Measurement plus Calibration into a GammaSpectrum, and
 * LoadMeasurement turns one back. When the real-spectra folder exists, each file in it must open
 * with the counts, times, start and calibration its header states. Malformed text must raise
 * SpectrumFileError with a message that names the file and the place, and variants written by
 * other programs must read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/Calibration.h"
#include "dpp/Measurement.h"
#include "io/CalibratedCsv.h"
#include "io/MeasuredSpectrum.h"
#include "io/SpectrumFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

// 1024 channels of varied counts, with channel 0 at zero and the last channel at the largest
// 32-bit unsigned value, so both extremes are written and parsed. Whole-second times, a start
// time, a linear calibration with many significant digits, and a title and remarks complete the
// sample.
GammaSpectrum Sample() {
  GammaSpectrum s;
  for (int c = 0; c < 1024; ++c) s.counts.push_back(static_cast<std::uint64_t>((c * 7919) % 5003));
  s.counts[0] = 0;
  s.counts[1023] = 4294967295u;
  s.realTime = 3601;
  s.liveTime = 3601;
  // Wall-clock seconds are counted from the day DaysFromCivil gives, plus 19:31:06 within that
  // day, with a UTC offset of 60 minutes.
  s.start = WallTime{DaysFromCivil(2026, 12, 12) * 86400 + 19 * 3600 + 31 * 60 + 6, 60};
  s.energyCoefficients = {-3.25, 0.7312345678901234};
  s.title = "Cs-137 at 10 cm";
  s.remarks = {"Program: test", "DPP: MinPulseHeight 6"};
  return s;
}

// The formats every round-trip loop covers; SpectrumFormatExtension names each one in failure
// traces.
constexpr SpectrumFormat kFormats[] = {SpectrumFormat::N42, SpectrumFormat::Spe,
                                       SpectrumFormat::Csv, SpectrumFormat::Npes};

TEST(SpectrumFiles, RoundTripsKeepCountsTimesStartAndCalibration) {
  const GammaSpectrum s = Sample();
  for (SpectrumFormat f : kFormats) {
    SCOPED_TRACE(SpectrumFormatExtension(f));
    const GammaSpectrum r = ParseSpectrumText(SpectrumFileText(s, f), f, "x");
    EXPECT_EQ(r.counts, s.counts);
    ASSERT_TRUE(r.Calibrated());
    // Channel 1024 is one past the last channel. Only the CSV gets a tolerance, since it stores
    // printed energies rather than coefficients; every other format must give the energy exactly.
    for (int c : {0, 1, 500, 1023, 1024})
      EXPECT_TRUE(test::Near(r.EnergyAt(c), s.EnergyAt(c), f == SpectrumFormat::Csv ? 5e-7 : 0.0));
    if (f == SpectrumFormat::Csv) continue;  // the CSV has no times
    // Formats other than CSV keep the coefficients bit for bit.
    EXPECT_EQ(r.energyCoefficients, s.energyCoefficients);
    EXPECT_EQ(r.realTime, s.realTime);
    EXPECT_EQ(r.liveTime, s.liveTime);
    ASSERT_TRUE(r.start);
    EXPECT_EQ(r.start->wallSeconds, s.start->wallSeconds);
    // SPE has the local wall-clock time only.
    if (f != SpectrumFormat::Spe) {
      EXPECT_EQ(r.start->utcOffsetMinutes, s.start->utcOffsetMinutes);
    }
    // NPES does not carry the title or the remarks.
    if (f != SpectrumFormat::Npes) {
      EXPECT_EQ(r.title, s.title);
      EXPECT_EQ(r.remarks, s.remarks);
    }
  }
}

// Without calibration and with fractional times, a negative UTC offset and Mossbauer data, each
// format keeps a different subset. Live time is exact only in SPE and N42, and real time in all
// but CSV. The start with its offset survives in N42 and NPES, and the Mossbauer data only in N42.
TEST(SpectrumFiles, UncalibratedFractionalTimesAndMossbauerRoundTrip) {
  GammaSpectrum s = Sample();
  s.energyCoefficients.clear();
  s.realTime = 905.42;
  s.liveTime = 900.125;
  s.start->utcOffsetMinutes = -330;
  s.mossbauer.assign(512, 3);
  s.mossbauer[511] = 9;
  for (SpectrumFormat f : kFormats) {
    SCOPED_TRACE(SpectrumFormatExtension(f));
    const GammaSpectrum r = ParseSpectrumText(SpectrumFileText(s, f), f, "x");
    EXPECT_EQ(r.counts, s.counts);
    EXPECT_FALSE(r.Calibrated());
    if (f == SpectrumFormat::Spe || f == SpectrumFormat::N42) {
      EXPECT_EQ(r.liveTime, s.liveTime);
    }
    if (f != SpectrumFormat::Csv) {
      EXPECT_EQ(r.realTime, s.realTime);
    }
    if (f == SpectrumFormat::N42 || f == SpectrumFormat::Npes) {
      EXPECT_EQ(r.start, s.start);
    }
    if (f == SpectrumFormat::N42) {
      EXPECT_EQ(r.mossbauer, s.mossbauer);
    }
  }
  // An uncalibrated CSV has only channel and count columns, starting at channel 0.
  EXPECT_EQ(SpectrumFileText(s, SpectrumFormat::Csv).substr(0, 20), "channel,count\n0,0\n1,");
}

// The written calibration is ChannelToEnergy at every channel's lower edge.
TEST(SpectrumFiles, PolynomialGivesChannelToEnergyOfTheMeasurement) {
  Measurement m;
  // Fields are ch1, E1, ch2, E2, InForce, so channel 112 is paired with 661.7 and channel 237.5
  // with 1460.8.
  const Calibration cal{112.0f, 661.7f, 237.5f, 1460.8f, true};
  m.SpectrumHistogram()[5] = 17;
  m.spectrumClock.RealTime = 42;
  m.spectrumClock.LiveTime = 40.5;
  const GammaSpectrum s = MeasuredSpectrum(m, cal, DppSettings{}, "Test signal");
  // The measurement histogram exports 1024 channels even though only channel 5 holds counts.
  EXPECT_EQ(s.counts.size(), 1024u);
  EXPECT_EQ(s.counts[5], 17u);
  EXPECT_EQ(s.realTime, 42);
  EXPECT_EQ(s.liveTime, 40.5);
  for (SpectrumFormat f : kFormats) {
    SCOPED_TRACE(SpectrumFormatExtension(f));
    const GammaSpectrum r = ParseSpectrumText(SpectrumFileText(s, f), f, "x");
    // Steps of 31 sample channels 0 to 1023. The exact formats allow a relative error of 1e-9, for
    // example about 6.6e-7 keV near 661.7 keV.
    for (int c = 0; c <= 1024; c += 31)
      ASSERT_TRUE(test::Near(
          r.EnergyAt(c), ChannelToEnergy(cal, c),
          f == SpectrumFormat::Csv ? 5e-7 : 1e-9 * (1 + std::abs(ChannelToEnergy(cal, c)))))
          << c;
  }
  // The CSV prints the lower edge of each channel.
  const std::string csv = SpectrumFileText(s, SpectrumFormat::Csv);
  char line[64];
  // The expected CSV row is the channel, its energy to six decimals and its count (0 here). The
  // leading newline keeps channel 112 from matching inside a longer number.
  std::snprintf(line, sizeof line, "\n112,%.6f,0\n", ChannelToEnergy(cal, 112));
  EXPECT_NE(csv.find(line), std::string::npos);
  EXPECT_EQ(csv.substr(0, 25), "channel,energy_keV,count\n");

  // With InForce false the spectrum is uncalibrated even though both points are set.
  const GammaSpectrum off =
      MeasuredSpectrum(m, Calibration{112, 661.7f, 237.5f, 1460.8f, false}, DppSettings{}, "x");
  EXPECT_FALSE(off.Calibrated());
}

TEST(SpectrumFiles, MeasurementLoadsAndRefusesWhatDoesNotFit) {
  GammaSpectrum s = Sample();
  s.counts.resize(1000);
  s.counts[999] = 12;
  Measurement m;
  Calibration cal;
  // 1000 channels fit. Channels past 999 stay zero, the total pulse counter is set from the total
  // counts, the clock and start are copied, and the calibration is switched on.
  LoadMeasurement(s, "x", m, cal);
  EXPECT_EQ(m.SpectrumHistogram()[999], 12u);
  EXPECT_EQ(m.SpectrumHistogram()[1000], 0u);
  EXPECT_EQ(m.counters.TotalPulses, s.TotalCounts());
  EXPECT_EQ(m.spectrumClock.RealTime, 3601);
  EXPECT_EQ(m.spectrumClock.Start, *s.start);
  ASSERT_TRUE(cal.InForce);
  // The loaded calibration reproduces the spectrum's energies only to within 1e-3, not exactly.
  EXPECT_TRUE(test::Near(ChannelToEnergy(cal, 500), s.EnergyAt(500), 1e-3));

  // 1025 channels is one more than a measurement holds. The refusal must come before anything is
  // written into m, which the check after the catch confirms.
  s.counts.assign(1025, 1);
  try {
    LoadMeasurement(s, "big.spe", m, cal);
    FAIL() << "loaded 1025 channels";
  } catch (const SpectrumFileError& e) {
    EXPECT_STREQ(e.what(), "big.spe: 1025 channels; a measurement holds at most 1024");
  }
  EXPECT_EQ(m.SpectrumHistogram()[999], 12u);  // untouched
}

// What a file's own header states, for every real file in a format we read.
struct RealFile {
  const char* path;
  std::size_t channels;
  std::uint64_t total;
  // Zero for the CSV and TXT entries, whose files carry no times.
  double live, real;
  std::vector<double> coefficients;  // empty: uncalibrated
  const char* start;                 // ISO text, "" when none
};

// Built from the source directory the build defines; the test skips when the folder is absent.
std::string RealSpectra() {
  return std::string(VELANTRIX_SOURCE_DIR) + "/../shared/real-spectra";
}

TEST(SpectrumFiles, EveryRealFileOpensAsItsHeaderStates) {
  if (!std::filesystem::is_directory(RealSpectra()))
    GTEST_SKIP() << "no real spectra at " << RealSpectra();
  // Entries for one spectrum in different formats share counts, but each holds the figures its own
  // file states. This is why the SPE real time and coefficients differ slightly from those of the
  // N42.
  const std::vector<RealFile> files = {
      {"becquerel/Alcatraz14.n42",
       8192,
       132978,
       900,
       905.42,
       {0.578332, 0.374436, 2.98586e-7, 0, 0},
       "2012-09-17T13:41:07"},
      {"becquerel/Alcatraz14.spe",
       8192,
       132978,
       900,
       905.41998,
       {0.5783, 0.374436, 2.985859e-7},
       "2012-09-17T13:41:07"},
      {"becquerel/Alcatraz14.csv", 8192, 132978, 0, 0, {0.578332, 0.374436, 2.98586e-7}, ""},
      {"becquerel/Alcatraz14.txt", 8192, 132978, 0, 0, {0.578332, 0.374436, 2.98586e-7}, ""},
      {"becquerel/SGM102432.spe", 4094, 166239, 300, 300, {}, "2018-07-11T00:00:00"},
      {"becquerel/SGM102432.csv", 4094, 166239, 0, 0, {}, ""},
      {"becquerel/digibase_5min_30_1.spe", 1024, 892301, 296, 300, {}, "2018-02-09T10:03:36"},
      {"becquerel/nai_detector.spe", 1001, 398163, 3600, 3600, {}, "2018-03-26T00:00:00"},
      {"becquerel/nai_detector.csv", 1001, 398163, 0, 0, {}, ""},
      {"specutils/Mn56_DetX_Shielded.n42",
       16384,
       698514,
       1800,
       1824.650024,
       {-0.319999993, 0.488827497, 0},
       "2013-12-26T21:15:00Z"},
      {"soundcard-gs2020/GS-2020-CSI.json",
       1000,
       716300,
       1068,
       1068,
       {-5.569494857771084e-13, 2.999087944657919, -1.8838580010642283e-19},
       "2023-02-01T20:05:22Z"},
      {"soundcard-gs2020/GS-2020-NAI-1809-BG.json",
       1000,
       287900,
       1525,
       1525,
       {-7.425993143694779e-13, 3.035580808785313, 2.4695150964373484e-18},
       "2023-01-31T17:27:19Z"},
      {"soundcard-gs2020/GS-2020-NAI-1809-CS.json",
       1000,
       196600,
       384,
       384,
       {-7.425993143694779e-13, 3.035580808785313, 2.4695150964373484e-18},
       "2023-01-31T18:57:43Z"},
      {"soundcard-gs2020/GS-2020-NAI-1809.json",
       1000,
       263680,
       503,
       503,
       {-1.8564982859236946e-13, 3.3849096808562162, 5.207016489271291e-18},
       "2023-01-30T15:28:59Z"},
      {"soundcard-gs2020/Thorium_232.json",
       1000,
       100000,
       133,
       133,
       {0.0, 3.04136199151814, 1.4079374159317493e-19},
       "2023-01-28T10:14:42Z"},
      {"soundcard-gs2020/background_CsI.json",
       1000,
       930700,
       6106,
       6106,
       {-5.569494857771084e-13, 2.999087944657919, -1.8838580010642283e-19},
       "2023-02-01T18:11:30Z"},
      {"soundcard-gs2020/GS-2020-CSI.csv", 1000, 716300, 0, 0, {0, 2.999087944657919}, ""},
      {"soundcard-gs2020/GS-2020-NAI-1809-BG.csv", 1000, 287900, 0, 0, {0, 3.035580808785313}, ""},
      {"soundcard-gs2020/GS-2020-NAI-1809-CS.csv", 1000, 196600, 0, 0, {0, 3.035580808785313}, ""},
      {"soundcard-gs2020/GS-2020-NAI-1809.csv", 1000, 263680, 0, 0, {0, 3.3849096808562162}, ""},
      {"soundcard-gs2020/Thorium_232.csv", 1000, 100000, 0, 0, {0, 3.04136199151814}, ""},
      {"soundcard-gs2020/background_CsI.csv", 1000, 930700, 0, 0, {0, 2.999087944657919}, ""},
  };
  for (const RealFile& f : files) {
    SCOPED_TRACE(f.path);
    // A path containing ".csv" or ".txt" is treated as CSV-like, and its calibration is compared
    // by energy rather than by coefficients.
    const bool csv = std::string(f.path).find(".csv") != std::string::npos ||
                     std::string(f.path).find(".txt") != std::string::npos;
    GammaSpectrum s;
    ASSERT_NO_THROW(s = LoadSpectrumFile(RealSpectra() + "/" + f.path));
    EXPECT_EQ(s.counts.size(), f.channels);
    EXPECT_EQ(s.TotalCounts(), f.total);
    EXPECT_EQ(s.liveTime, f.live);
    EXPECT_EQ(s.realTime, f.real);
    // An empty start string means the file states no start time.
    if (*f.start) {
      ASSERT_TRUE(s.start);
      EXPECT_EQ(IsoDateTime(*s.start), f.start);
    } else {
      EXPECT_FALSE(s.start);
    }
    EXPECT_EQ(s.Calibrated(), !f.coefficients.empty());
    if (csv) {
      // A CSV states energies, printed to a few decimals: the fitted
      // polynomial gives them back to that precision.
      GammaSpectrum stated;
      stated.energyCoefficients = f.coefficients;
      // Every 97th channel is checked; the loop ends at once when the file loaded uncalibrated.
      for (std::size_t c = 0; c < f.channels && s.Calibrated(); c += 97)
        ASSERT_TRUE(test::Near(s.EnergyAt(c), stated.EnergyAt(c), 1e-3)) << c;
    } else {
      EXPECT_EQ(s.energyCoefficients, f.coefficients);
    }
  }
}

// One refusal case: the format to parse with, the name expected in the message, the text, and the
// message prefix that must appear.
struct Malformed {
  SpectrumFormat format;
  const char* name;
  std::string text;
  const char* message;
};

std::string SpeWith(const std::string& range, const std::string& counts) {
  return "$SPEC_ID:\r\nx\r\n$MEAS_TIM:\r\n10 10\r\n$DATA:\r\n" + range + "\r\n" + counts +
         "$ENDRECORD:\r\n";
}

TEST(SpectrumFiles, MalformedFilesAreRefusedSayingWhatAndWhere) {
  const std::string n42 = SpectrumFileText(Sample(), SpectrumFormat::N42);
  // A CountedZeroes pair asking for a million zeroes, far more than the 65536 channels the SPE and
  // CSV cases name as their limit.
  const std::string manyZeros = "0 " + std::to_string(1000000);
  std::string million;
  // 1000001 one-count lines, more than the 65536 channels a CSV may hold.
  for (int k = 0; k < 1000001; ++k) million += "1\n";
  const std::vector<Malformed> cases = {
      {SpectrumFormat::N42, "cut.n42", n42.substr(0, n42.size() / 2), "cut.n42: line "},
      {SpectrumFormat::N42, "text.n42",
       "<RadInstrumentData><RadMeasurement><Spectrum>\n<ChannelData>1 2 x "
       "4</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>",
       "text.n42: element ChannelData (line 2): \"x\" is not a count"},
      {SpectrumFormat::N42, "neg.n42",
       "<RadInstrumentData><RadMeasurement><Spectrum><ChannelData>1 "
       "-2</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>",
       "neg.n42: element ChannelData (line 1): \"-2\" is not a count"},
      {SpectrumFormat::N42, "huge.n42",
       "<RadInstrumentData><RadMeasurement><Spectrum><ChannelData "
       "compressionCode=\"CountedZeroes\">" +
           manyZeros + "</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>",
       "huge.n42: element ChannelData (line 1): CountedZeroes: \"1000000\" is not a number of "
       "zeroes"},
      {SpectrumFormat::N42, "time.n42",
       "<RadInstrumentData><RadMeasurement><RealTimeDuration>900</"
       "RealTimeDuration><Spectrum><ChannelData>1</ChannelData></Spectrum></RadMeasurement></"
       "RadInstrumentData>",
       "time.n42: element RealTimeDuration (line 1): \"900\" is not a duration"},
      {SpectrumFormat::N42, "empty.n42", "", "empty.n42: the file is empty"},
      {SpectrumFormat::Spe, "short.spe", SpeWith("0 3", "1\r\n2\r\n3\r\n"),
       "short.spe: line 9: $DATA: declares 4 channels (0..3) but 3 counts follow"},
      {SpectrumFormat::Spe, "long.spe", SpeWith("0 1", "1\r\n2\r\n3\r\n"),
       "long.spe: line 9: $DATA: more counts than the 2 channels declared (0..1)"},
      {SpectrumFormat::Spe, "text.spe", SpeWith("0 2", "1\r\nabc\r\n3\r\n"),
       "text.spe: line 8: $DATA: \"abc\" is not a count"},
      {SpectrumFormat::Spe, "neg.spe", SpeWith("0 2", "1\r\n-5\r\n3\r\n"),
       "neg.spe: line 8: $DATA: \"-5\" is not a count"},
      {SpectrumFormat::Spe, "huge.spe", SpeWith("0 999999", "1\r\n"),
       "huge.spe: line 6: $DATA: 1000000 channels, more than the 65536 we read"},
      {SpectrumFormat::Spe, "empty.spe", "", "empty.spe: the file is empty"},
      {SpectrumFormat::Spe, "nodata.spe", "$SPEC_ID:\nx\n",
       "nodata.spe: line 2: no $DATA: section"},
      {SpectrumFormat::Csv, "text.csv", "channel,count\r\n0,1\r\n1,one\r\n",
       "text.csv: line 3: \"one\" is not a count"},
      {SpectrumFormat::Csv, "neg.csv", "0,1\n1,-1\n", "neg.csv: line 2: \"-1\" is not a count"},
      {SpectrumFormat::Csv, "gap.csv", "0,1\n1,1\n3,1\n",
       "gap.csv: line 3: channel \"3\" where channel 2 was expected"},
      {SpectrumFormat::Csv, "huge.csv", million, "huge.csv: line 65538: more than 65536 channels"},
      {SpectrumFormat::Csv, "empty.csv", "\r\n", "empty.csv: the file is empty"},
      {SpectrumFormat::Npes, "cut.json", "{\"schemaVersion\": \"NPESv1\",\n \"resultData\": {",
       "cut.json: line 2: not valid JSON"},
      {SpectrumFormat::Npes, "text.json",
       R"({"schemaVersion":"NPESv1","resultData":{"energySpectrum":{"spectrum":[1,"2"]}}})",
       "text.json: resultData.energySpectrum.spectrum[1]: \"2\" is not a count"},
      {SpectrumFormat::Npes, "neg.json",
       R"({"schemaVersion":"NPESv1","resultData":{"energySpectrum":{"spectrum":[1,-2]}}})",
       "neg.json: resultData.energySpectrum.spectrum[1]: -2 is not a count"},
      {SpectrumFormat::Npes, "n.json",
       R"({"schemaVersion":"NPESv1","resultData":{"energySpectrum":{"numberOfChannels":3,"spectrum":[1,2]}}})",
       "n.json: resultData.energySpectrum.numberOfChannels: 3 but the spectrum has 2 channels"},
      {SpectrumFormat::Npes, "v9.json", R"({"schemaVersion":"NPESv9"})",
       "v9.json: schemaVersion: \"NPESv9\" is not NPESv1 or NPESv2"},
      {SpectrumFormat::Npes, "empty.json", "", "empty.json: the file is empty"},
  };
  for (const Malformed& m : cases) {
    SCOPED_TRACE(m.name);
    try {
      const GammaSpectrum s = ParseSpectrumText(m.text, m.format, m.name);
      ADD_FAILURE() << "loaded " << s.counts.size() << " channels";
    } catch (const SpectrumFileError& e) {
      // rfind at position 0 matches only at the start, so this is a prefix check; "cut.n42" then
      // also needs the XML parser's reason.
      EXPECT_EQ(std::string(e.what()).rfind(m.message, 0), 0u) << e.what();
      if (std::string(m.name) == "cut.n42") {
        EXPECT_NE(std::string(e.what()).find("not well-formed XML"), std::string::npos);
      }
    }
  }
}

TEST(SpectrumFiles, OtherProgramsShapesRead) {
  // Single column, CRLF, no header; semicolons; the older N42 form; NPESv2;
  // SPE with the standard $MCA_CAL count line and several counts per line.
  EXPECT_EQ(ReadCsv("5\r\n6\r\n7\r\n", "a").counts, (std::vector<std::uint64_t>{5, 6, 7}));
  // A semicolon separator and a header line are accepted.
  EXPECT_EQ(ReadCsv("Channel;Counts\n0;5\n1;6\n", "a").counts, (std::vector<std::uint64_t>{5, 6}));
  const GammaSpectrum old = ParseSpectrumText(R"(<?xml version="1.0"?>
<N42InstrumentData xmlns="http://physics.nist.gov/Divisions/Div846/Gp4/ANSIN4242/2005/ANSIN4242">
 <Measurement><Spectrum>
  <StartTime>2006-05-04T03:02:01-05:00</StartTime><RealTime>PT1M0.5S</RealTime><LiveTime>PT59S</LiveTime>
  <Calibration Type="Energy" EnergyUnits="keV"><Equation Model="Polynomial"><Coefficients>1.5 3 0</Coefficients></Equation></Calibration>
  <ChannelData Compression="CountedZeroes">0 3 7 8</ChannelData>
 </Spectrum></Measurement>
</N42InstrumentData>)",
                                              SpectrumFormat::N42, "old.n42");
  // In the older N42 form, the CountedZeroes pair "0 3" expands to three zero channels before 7
  // and 8.
  EXPECT_EQ(old.counts, (std::vector<std::uint64_t>{0, 0, 0, 7, 8}));
  // PT1M0.5S is one minute plus 0.5 seconds, that is 60.5.
  EXPECT_EQ(old.realTime, 60.5);
  EXPECT_EQ(old.liveTime, 59);
  EXPECT_EQ(IsoDateTime(*old.start), "2006-05-04T03:02:01-05:00");
  EXPECT_EQ(old.energyCoefficients, (std::vector<double>{1.5, 3, 0}));

  const GammaSpectrum v2 = ParseSpectrumText(
      R"({"schemaVersion":"NPESv2","data":[{"deviceData":{"deviceName":"AtomSpectra"},"resultData":{"startTime":"2024-01-02T03:04:05+02:00","energySpectrum":{"numberOfChannels":2,"energyCalibration":{"polynomialOrder":1,"coefficients":[0,0]},"measurementTime":7,"spectrum":[3,4]}}}]})",
      SpectrumFormat::Npes, "v2.json");
  EXPECT_EQ(v2.counts, (std::vector<std::uint64_t>{3, 4}));
  EXPECT_FALSE(v2.Calibrated());  // all-zero coefficients: uncalibrated, not malformed
  EXPECT_EQ(v2.realTime, 7);
  EXPECT_EQ(IsoDateTime(*v2.start), "2024-01-02T03:04:05+02:00");

  // The range 0 4 declares five channels, spread over two lines. $MCA_CAL: gives a coefficient
  // count of 2, then the coefficients with the unit after them.
  const GammaSpectrum spe = ParseSpectrumText(
      "$DATA:\n0 4\n1 2 3\n4 5\n$MCA_CAL:\n2\n1.0E+000 2.5E-001 keV\n", SpectrumFormat::Spe, "s");
  EXPECT_EQ(spe.counts, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(spe.energyCoefficients, (std::vector<double>{1, 0.25}));
}

}  // namespace
}  // namespace vx
