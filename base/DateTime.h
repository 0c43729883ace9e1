// Calendar arithmetic shared by the readers and writers: civil dates against day numbers, and the
// OLE date (days since 1899-12-30 as a double, with the time of day as a fraction that keeps its
// sign positive) against millisecond timestamps.
#pragma once

#include <cstdint>
#include <optional>

namespace base {

struct CivilDate {
    int year;   // 1 .. 9999 for the formats we handle
    int month;  // 1 .. 12
    int day;    // 1 .. 31
};

// Days since 0001-01-01 (which is day 0), proleptic Gregorian calendar.
std::int64_t DaysFromCivil(CivilDate date);
CivilDate CivilFromDays(std::int64_t days);
// The day number of `date` when that day exists (year 1 to 9999; 2023-02-29 does not), else
// nullopt: a day that does not exist is refused, never moved on to the next that does.
std::optional<std::int64_t> DaysOfDate(CivilDate date);

constexpr std::int64_t kMsPerDay = 86'400'000;
// Day number of 9999-12-31, the last day both file formats and the text forms hold.
constexpr std::int64_t kLastDay = 3'652'058;

// a / b rounded towards negative infinity (b != 0).
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A millisecond timestamp (milliseconds since 0001-01-01 00:00, negative before it) as its day
// number and the milliseconds into that day, 0 <= ms < kMsPerDay.
struct DayAndTime {
    std::int64_t day;
    std::int64_t ms;
};
constexpr DayAndTime SplitTimestamp(std::int64_t ms) {
    const std::int64_t day = FloorDiv(ms, kMsPerDay);
    return {day, ms - day * kMsPerDay};
}
// Day number of 1899-12-30, the origin of OLE dates.
constexpr std::int64_t kOleEpochDays = 693'593;

// OLE date to milliseconds since 0001-01-01 00:00, rounded to the nearest millisecond.
// Before the epoch the integer part counts days back and the fraction still counts forward
// from midnight (-1.25 is 1899-12-29 06:00).
std::int64_t OleDateToTimestampMs(double ole);
double TimestampMsToOleDate(std::int64_t ms);

}  // namespace base
