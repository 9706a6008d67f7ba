// What the two catalogues say of a synthetic field's stars: the NOMAD
// answer's magnitudes with photographic errors, and the Gaia DR3 answer's
// magnitudes, epoch-2016 positions and proper motions; and the Gaia answer
// as a TAP service's CSV table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "decimal_text.h"
#include "random_draws.h"
#include "star_population.h"

namespace vellumar::synthetic {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr double masPerRadian = 180.0 / std::numbers::pi * 3600.0 * 1000.0;
constexpr double gaiaEpoch = 2016.0;
// The NOMAD query asks for B, V and R between 10 and 20: no answer holds
// a magnitude beyond.
constexpr double queryBright = 10.0;
constexpr double queryFaint = 20.0;
// Each purpose draws from its own stream of the seed.
constexpr std::uint64_t errorStream = 0xD1B54A32D192ED03ull;
constexpr std::uint64_t motionStream = 0x8CB92BA72F3D8DD7ull;

struct Direction {
  double ra = 0, dec = 0;  // degrees
};

// Where a star at `from` with the proper motion (at `from`) is `years`
// later: a straight line in space across the line of sight, through the
// tangent vectors of growing right ascension and declination.
Direction moved(Direction from, double pmra, double pmdec, double years) {
  const double a = from.ra * degree, d = from.dec * degree;
  const double east = pmra / masPerRadian * years, north = pmdec / masPerRadian * years;
  const double x = std::cos(d) * std::cos(a) - east * std::sin(a) - north * std::sin(d) * std::cos(a);
  const double y = std::cos(d) * std::sin(a) + east * std::cos(a) - north * std::sin(d) * std::sin(a);
  const double z = std::sin(d) + north * std::cos(d);
  double ra = std::atan2(y, x) / degree;
  if (ra < 0) ra += 360.0;
  return {ra, std::atan2(z, std::hypot(x, y)) / degree};
}

// The position at 2016.0 from which a star with this proper motion (given
// at 2016.0, as Gaia gives it) moves to `seen` at `epoch`: the motion run
// backwards, then corrected until running it forward lands on `seen`.
Direction gaiaPosition(Direction seen, double pmra, double pmdec, double epoch) {
  Direction start = moved(seen, pmra, pmdec, gaiaEpoch - epoch);
  for (int step = 0; step < 6; ++step) {
    const Direction landed = moved(start, pmra, pmdec, epoch - gaiaEpoch);
    double dra = seen.ra - landed.ra;
    if (dra > 180.0) dra -= 360.0;
    if (dra < -180.0) dra += 360.0;
    start.ra = std::fmod(start.ra + dra + 360.0, 360.0);
    start.dec += seen.dec - landed.dec;
  }
  return start;
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

void drawCatalogueAnswers(const FieldOptions& o, std::vector<SyntheticStar>& stars) {
  Random errors(o.seed * errorStream + 1);
  Random motions(o.seed * motionStream + 2);
  const double epoch = julianEpoch(o.observationDate);
  for (SyntheticStar& star : stars) {
    star.trueBMag = star.bMag;
    star.trueVMag = star.vMag;
    star.trueRMag = star.rMag;
    star.gaiaBMag = star.bMag;
    star.gaiaVMag = star.vMag;
    star.gaiaRMag = star.rMag;
    if (o.catalogueErrors) {
      const auto nomad = [&](double truth, double sigma) {
        return std::clamp(decimal(truth + sigma * errors.gaussian(), 3), queryBright, queryFaint);
      };
      star.bMag = nomad(star.trueBMag, o.nomadBandError);
      star.vMag = nomad(star.trueVMag, o.nomadVError);
      star.rMag = nomad(star.trueRMag, o.nomadBandError);
      const double sigma = errors.uniform(o.gaiaErrorMin, o.gaiaErrorMax);
      star.gaiaBMag = decimal(star.trueBMag + sigma * errors.gaussian(), 6);
      star.gaiaVMag = decimal(star.trueVMag + sigma * errors.gaussian(), 6);
      star.gaiaRMag = decimal(star.trueRMag + sigma * errors.gaussian(), 6);
    }
    if (o.properMotion > 0) {
      const double radius = o.properMotion * std::sqrt(motions.uniform(0.0, 1.0));
      const double angle = motions.uniform(0.0, 2.0 * std::numbers::pi);
      star.pmra = decimal(radius * std::cos(angle), 6);
      star.pmdec = decimal(radius * std::sin(angle), 6);
    }
    const Direction at2016 = gaiaPosition({star.ra, star.dec}, star.pmra, star.pmdec, epoch);
    star.gaiaRa = decimal(at2016.ra, 10);
    star.gaiaDec = decimal(at2016.dec, 10);
  }
}

std::string gaiaAnswer(const std::vector<SyntheticStar>& stars) {
  std::string text = "source_id,ra,dec,pmra,pmdec,ref_epoch,b_jkc_mag,v_jkc_mag,r_jkc_mag\n";
  long long sourceId = 4000000000000000000ll;
  for (const SyntheticStar& s : stars) {
    text += std::to_string(sourceId += 4099) + "," + format("%.10f", s.gaiaRa) + "," +
            format("%.10f", s.gaiaDec) + "," + format("%.6f", s.pmra) + "," + format("%.6f", s.pmdec) +
            ",2016.0," + format("%.6f", s.gaiaBMag) + "," + format("%.6f", s.gaiaVMag) + "," +
            format("%.6f", s.gaiaRMag) + "\n";
  }
  return text;
}

double julianEpoch(const std::string& date) {
  if (date.empty()) return 2000.0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, consumed = 0;
  double second = 0;
  const bool dateOnly = std::sscanf(date.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) == 3 &&
                        consumed == static_cast<int>(date.size());
  consumed = 0;
  const bool withTime = !dateOnly &&
                        std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%n", &year, &month, &day, &hour,
                                    &minute, &second, &consumed) == 6 &&
                        consumed == static_cast<int>(date.size());
  const int monthDays[] = {
      31, (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30,
      31};
  if ((!dateOnly && !withTime) || year < 1000 || month < 1 || month > 12 || day < 1 ||
      day > monthDays[month - 1] || hour > 23 || minute > 59 || !(second >= 0 && second < 61))
    throw std::invalid_argument("The observation date must read YYYY-MM-DD or YYYY-MM-DDThh:mm:ss: \"" +
                                date + "\".");
  // The Julian day number of the date (Fliegel and Van Flandern), at noon.
  const int a = (month - 14) / 12;
  const long long dayNumber = day - 32075 + 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 -
                              3 * ((year + 4900 + a) / 100) / 4;
  const double julianDate =
      static_cast<double>(dayNumber) - 0.5 + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return 2000.0 + (julianDate - 2451545.0) / 365.25;
}

}  // namespace vellumar::synthetic
