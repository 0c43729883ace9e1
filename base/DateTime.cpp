// Calendar arithmetic (days from civil date and back, after the well-known era algorithm).
#include "base/DateTime.h"

#include <cmath>

namespace base {

namespace {
// Days from 0000-03-01 in the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromMarch0(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe);
}
// A constant expression, so that callers initialising their own statics never see it unset.
constexpr std::int64_t kDay0 = DaysFromMarch0(1, 1, 1);
}  // namespace

std::int64_t DaysFromCivil(CivilDate date) {
    return DaysFromMarch0(date.year, static_cast<unsigned>(date.month),
                          static_cast<unsigned>(date.day)) -
           kDay0;
}

std::optional<std::int64_t> DaysOfDate(CivilDate date) {
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > 31) {
        return std::nullopt;
    }
    // DaysFromCivil takes day 31 of any month; only the way back shows whether the day exists.
    const std::int64_t days = DaysFromCivil(date);
    const CivilDate back = CivilFromDays(days);
    if (back.month != date.month || back.day != date.day) return std::nullopt;
    return days;
}

CivilDate CivilFromDays(std::int64_t days) {
    std::int64_t z = days + kDay0;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

std::int64_t OleDateToTimestampMs(double ole) {
    const double whole = std::trunc(ole);
    const double frac = std::fabs(ole - whole);
    const auto day = static_cast<std::int64_t>(whole);
    const auto ms = static_cast<std::int64_t>(std::llround(frac * kMsPerDay));
    return (kOleEpochDays + day) * kMsPerDay + ms;
}

double TimestampMsToOleDate(std::int64_t ms) {
    const DayAndTime split = SplitTimestamp(ms);
    const std::int64_t day = split.day - kOleEpochDays;
    const double frac = static_cast<double>(split.ms) / kMsPerDay;
    if (day >= 0) return static_cast<double>(day) + frac;
    // Before the epoch: the integer part counts back, the fraction is still added as a magnitude.
    return static_cast<double>(day) - frac;
}

}  // namespace base
