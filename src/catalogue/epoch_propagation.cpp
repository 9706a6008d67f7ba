#include "catalogue/epoch_propagation.h"

#include <cmath>
#include <numbers>

#include "core/number_text.h"
#include "fits/header_cards.h"

namespace vellumar {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr double masPerRadian = 180.0 / std::numbers::pi * 3600.0 * 1000.0;
constexpr double j2000JulianDate = 2451545.0;
constexpr double unixEpochJulianDate = 2440587.5;  // 1970-01-01T00:00:00
constexpr double mjdZero = 2400000.5;
constexpr double daysPerJulianYear = 365.25;

double epochOfJulianDate(double julianDate) {
  return j2000Epoch + (julianDate - j2000JulianDate) / daysPerJulianYear;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

bool leapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(long long year, unsigned month) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// Exactly `count` decimal digits at `at`, as a number; advances `at`.
std::optional<unsigned> digits(std::string_view text, size_t& at, size_t count) {
  if (at + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  at += count;
  return value;
}

bool expect(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

std::optional<double> epochOfCivil(long long year, unsigned month, unsigned day, double secondsOfDay) {
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
  const double julianDate =
      static_cast<double>(daysFromCivil(year, month, day)) + unixEpochJulianDate + secondsOfDay / 86400.0;
  return epochOfJulianDate(julianDate);
}

// "DD/MM/YY": the form of dates before 1999, in the years 1900 to 1999.
std::optional<double> epochOfOldDate(std::string_view date) {
  size_t at = 0;
  std::optional<unsigned> day = digits(date, at, 2);
  if (!day || !expect(date, at, '/')) return std::nullopt;
  std::optional<unsigned> month = digits(date, at, 2);
  if (!month || !expect(date, at, '/')) return std::nullopt;
  std::optional<unsigned> year = digits(date, at, 2);
  if (!year || at != date.size()) return std::nullopt;
  return epochOfCivil(1900 + *year, *month, *day, 0.0);
}

}  // namespace

SkyPoint propagatePosition(SkyPoint position, double pmra, double pmdec, double fromEpoch, double toEpoch) {
  const double years = toEpoch - fromEpoch;
  if (!std::isfinite(position.ra) || !std::isfinite(position.dec) || !std::isfinite(pmra) ||
      !std::isfinite(pmdec) || !std::isfinite(years))
    return position;
  const double a = position.ra * degree;
  const double d = position.dec * degree;
  // The unit vector towards the star, and the unit vectors of growing right
  // ascension (east) and declination (north) at it.
  const double ux = std::cos(d) * std::cos(a), uy = std::cos(d) * std::sin(a), uz = std::sin(d);
  const double ex = -std::sin(a), ey = std::cos(a);
  const double nx = -std::sin(d) * std::cos(a), ny = -std::sin(d) * std::sin(a), nz = std::cos(d);
  const double east = pmra / masPerRadian * years;
  const double north = pmdec / masPerRadian * years;
  const double x = ux + east * ex + north * nx;
  const double y = uy + east * ey + north * ny;
  const double z = uz + north * nz;
  double ra = std::atan2(y, x) / degree;
  if (ra < 0) ra += 360.0;
  if (ra >= 360.0) ra -= 360.0;
  return {ra, std::atan2(z, std::hypot(x, y)) / degree};
}

std::optional<double> julianEpochOfDate(std::string_view date) {
  if (date.find('/') != std::string_view::npos) return epochOfOldDate(date);
  size_t at = 0;
  std::optional<unsigned> year = digits(date, at, 4);
  if (!year || !expect(date, at, '-')) return std::nullopt;
  std::optional<unsigned> month = digits(date, at, 2);
  if (!month || !expect(date, at, '-')) return std::nullopt;
  std::optional<unsigned> day = digits(date, at, 2);
  if (!day) return std::nullopt;
  double seconds = 0.0;
  if (at < date.size() && (date[at] == 'T' || date[at] == 't')) {
    ++at;
    std::optional<unsigned> hour = digits(date, at, 2);
    if (!hour || *hour > 23 || !expect(date, at, ':')) return std::nullopt;
    std::optional<unsigned> minute = digits(date, at, 2);
    if (!minute || *minute > 59) return std::nullopt;
    double second = 0.0;
    if (expect(date, at, ':')) {
      std::optional<unsigned> whole = digits(date, at, 2);
      if (!whole || *whole > 60) return std::nullopt;
      second = *whole;
      if (expect(date, at, '.')) {
        const size_t start = at;
        while (at < date.size() && date[at] >= '0' && date[at] <= '9') ++at;
        if (at == start) return std::nullopt;
        std::optional<double> fraction =
            parseDecimal(std::string("0.").append(date.substr(start, at - start)));
        if (!fraction) return std::nullopt;
        second += *fraction;
      }
    }
    seconds = *hour * 3600.0 + *minute * 60.0 + second;
  }
  if (at < date.size() && (date[at] == 'Z' || date[at] == 'z')) ++at;
  if (at != date.size()) return std::nullopt;
  return epochOfCivil(*year, *month, *day, seconds);
}

std::optional<double> observationEpoch(const std::vector<std::string>& cards) {
  if (std::optional<std::string> date = cardString(cards, "DATE-OBS")) {
    if (std::optional<double> epoch = julianEpochOfDate(*date)) return epoch;
  }
  // A modified Julian date within the years 0 to 9999, as a date can be.
  if (std::optional<double> mjd = cardNumber(cards, "MJD-OBS"); mjd && *mjd > -678942.0 && *mjd < 2973484.0)
    return epochOfJulianDate(*mjd + mjdZero);
  return std::nullopt;
}

}  // namespace vellumar
