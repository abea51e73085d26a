#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// A moment as a clock on the wall showed it, with the offset of that clock
// from UTC when it is known. Spectrum files carry both forms: N42 and NPES
// with an offset (or "Z"), IAEA SPE and many older files as bare wall-clock
// time. Keeping the reading and the offset apart lets each be written back
// as it was read.
struct WallTime {
  std::int64_t wallSeconds = 0;  // seconds since 1970-01-01 00:00:00 of that wall clock
  std::optional<std::int32_t> utcOffsetMinutes;

  bool operator==(const WallTime&) const = default;
};

// The present moment on this machine's clock, with the local UTC offset.
WallTime WallTimeNow();
// A moment in UTC seconds, shown on this machine's local clock.
WallTime LocalWallTime(std::int64_t utcSeconds);
// Seconds since 1970 UTC; a time without offset is taken as UTC.
std::int64_t UtcSeconds(const WallTime& t);

// "2026-12-12T19:31:06+01:00" ("Z" for offset zero, nothing when unknown).
std::string IsoDateTime(const WallTime& t);
// ISO 8601 date and time: "YYYY-MM-DDThh:mm[:ss[.fff]]" with an optional "Z" or
// "+hh:mm"/"-hh:mm"/"+hhmm"; a space may stand for the "T". Fractions of a
// second are dropped. Nothing when the text is not such a time.
std::optional<WallTime> ParseIsoDateTime(std::string_view text);

// Days since 1970-01-01 of a proleptic Gregorian date and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d);
void CivilFromDays(std::int64_t days, std::int64_t* y, unsigned* m, unsigned* d);

// ISO 8601 durations as N42 writes them: "PT905.42S"; the reader also takes
// days, hours and minutes ("P1DT2H3M4.5S"). Nothing for anything else or a
// negative duration.
std::string IsoDuration(double seconds);
std::optional<double> ParseIsoDuration(std::string_view text);

}  // namespace vx
