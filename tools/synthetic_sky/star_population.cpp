#include "star_population.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "decimal_text.h"
#include "random_draws.h"

namespace vellumar::synthetic {

namespace {

// Window edges are kept clear by these margins, so that a catalogue value
// rounded to 3 decimals and read back as a 32-bit float cannot land on the
// wrong side of an edge.
constexpr double colourMargin = 0.01;
constexpr double magnitudeMargin = 0.02;
// The catalogue query asks for B, V and R between 10 and 20 (the server's range).
constexpr double serverBright = 10.0;
constexpr double serverFaint = 20.0;
// The brighter end of the magnitude window that the program's defaults
// button sets, and the fainter end of its start-up window.
constexpr double buttonMagMin = 14.0;
constexpr double classicMagMax = 19.0;

struct Colours {
  double bv = 0, vr = 0;
};

// The V magnitudes for which B = V + bv, V and R = V − vr all lie in [lo, hi].
struct Range {
  double lo, hi;
  bool empty() const { return lo > hi; }
};
Range vRange(Colours c, double lo, double hi) {
  return {std::max({lo, lo - c.bv, lo + c.vr}), std::min({hi, hi - c.bv, hi + c.vr})};
}

Colours inWindowColours(Random& random, const FieldOptions& o) {
  return {random.uniform(o.bvMin + colourMargin, o.bvMax - colourMargin),
          random.uniform(o.vrMin + colourMargin, o.vrMax - colourMargin)};
}

Colours offWindowColours(Random& random, const FieldOptions& o) {
  Colours c = inWindowColours(random, o);
  const std::size_t which = random.index(3);  // 0: B − V out, 1: V − R out, 2: both
  // Three in four are redder than the window, as most field stars are
  // redder than the Sun; so they would pull the factors up if kept.
  const auto redder = [&] { return random.uniform(0.0, 1.0) < 0.75; };
  if (which != 1)
    c.bv = redder() ? random.uniform(o.bvMax + 0.05, o.bvMax + 0.8)
                    : random.uniform(o.bvMin - 0.6, o.bvMin - 0.05);
  if (which != 0)
    c.vr = redder() ? random.uniform(o.vrMax + 0.05, o.vrMax + 0.5)
                    : random.uniform(o.vrMin - 0.4, o.vrMin - 0.05);
  return c;
}

// Writes B, V, R as the catalogue gives them (3 decimals).
void setMagnitudes(SyntheticStar& star, double v, Colours c) {
  star.vMag = decimal(v, 3);
  star.bMag = decimal(v + c.bv, 3);
  star.rMag = decimal(v - c.vr, 3);
}

// Magnitudes inside the magnitude window with V at least `vAtLeast`; colours
// from `draw`. Empty when 200 draws found no room.
template <typename DrawColours>
std::optional<double> inWindowV(Random& random, const FieldOptions& o, DrawColours draw, Colours& colours,
                                double vAtLeast = -1e9) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    colours = draw();
    Range r = vRange(colours, o.magMin + magnitudeMargin, o.magMax - magnitudeMargin);
    r.lo = std::max(r.lo, vAtLeast);
    if (!r.empty()) return random.uniform(r.lo, r.hi);
  }
  return std::nullopt;
}

void setFluxes(SyntheticStar& star, const FieldOptions& o, double greenRatio, double blueRatio) {
  star.redFlux = o.referenceRedFlux * std::pow(10.0, -0.4 * (star.rMag - o.referenceMag));
  star.greenFlux = star.redFlux / greenRatio;
  star.blueFlux = star.redFlux / blueRatio;
}

// A solar analogue: its flux ratios scatter about the true factors, whatever
// its catalogue colours inside the window (catalogue errors).
void setSolarFluxes(SyntheticStar& star, const FieldOptions& o, Random& random) {
  const auto spread = [&] { return std::clamp(1.0 + o.ratioScatter * random.gaussian(), 0.7, 1.3); };
  const double g = o.trueGreen * spread();
  const double b = o.trueBlue * spread();
  setFluxes(star, o, g, b);
}

// A star of another colour: red ÷ green follows V − R and red ÷ blue follows
// B − R, equal to the true factors at the solar colours.
void setColourFluxes(SyntheticStar& star, const FieldOptions& o) {
  const double bv = star.bMag - star.vMag, vr = star.vMag - star.rMag;
  setFluxes(star, o, o.trueGreen * std::pow(10.0, 0.4 * (vr - o.solarVr)),
            o.trueBlue * std::pow(10.0, 0.4 * (bv + vr - o.solarBv - o.solarVr)));
}

// Keeps stars apart: no two closer than `separation` pixels in both x and y.
class Occupancy {
 public:
  explicit Occupancy(double separation) : separation_(separation) {}
  bool isFree(double x, double y, double separation) const {
    const long long cx = cell(x), cy = cell(y);
    const long long reach = static_cast<long long>(std::ceil(separation / separation_));
    for (long long i = cx - reach; i <= cx + reach; ++i)
      for (long long j = cy - reach; j <= cy + reach; ++j) {
        auto it = cells_.find(key(i, j));
        if (it == cells_.end()) continue;
        for (const auto& [px, py] : it->second)
          if (std::abs(px - x) < separation && std::abs(py - y) < separation) return false;
      }
    return true;
  }
  void add(double x, double y) { cells_[key(cell(x), cell(y))].push_back({x, y}); }

 private:
  long long cell(double v) const { return static_cast<long long>(std::floor(v / separation_)); }
  static std::uint64_t key(long long i, long long j) {
    return (static_cast<std::uint64_t>(i) << 32) ^ static_cast<std::uint64_t>(j & 0xffffffff);
  }
  double separation_;
  std::unordered_map<std::uint64_t, std::vector<std::pair<double, double>>> cells_;
};

struct Box {
  double x0, x1, y0, y1;  // array coordinates, inclusive
};

class Placer {
 public:
  Placer(const FieldOptions& o, Projection& projection, Random& random)
      : o_(o), projection_(projection), random_(random), occupancy_(separation(o)) {
    // The program queries the catalogue around the image's middle.
    circleX_ = (o.width - 1) / 2.0;
    circleY_ = (o.height - 1) / 2.0;
    circleRadius_ = searchRadiusArcmin(o) * 60.0 / o.pixelScale;
  }

  // A free spot in one of the boxes, inside the search circle; after many
  // failed tries (a crowded field) the last candidate is taken.
  std::pair<double, double> spot(const std::vector<Box>& boxes, double separation) {
    double x = 0, y = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const Box& b = boxes[random_.index(boxes.size())];
      x = random_.uniform(b.x0, b.x1);
      y = random_.uniform(b.y0, b.y1);
      if (insideCircle(x, y) && occupancy_.isFree(x, y, separation)) break;
    }
    occupancy_.add(x, y);
    return {x, y};
  }

  // A spot outside the image (at least 15 pixels off every edge), inside
  // the search circle when the circle reaches that far.
  std::pair<double, double> offImageSpot() {
    const double margin = 15.0;
    const double reach = std::max(60.0, 0.2 * std::min(o_.width, o_.height));
    double x = 0, y = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      x = random_.uniform(-margin - reach, o_.width - 1 + margin + reach);
      y = random_.uniform(-margin - reach, o_.height - 1 + margin + reach);
      const bool outside =
          x < -margin || x > o_.width - 1 + margin || y < -margin || y > o_.height - 1 + margin;
      if (outside && (insideCircle(x, y) || attempt > 500)) break;
    }
    return {x, y};
  }

  bool tryAdd(double x, double y, double separation) {
    if (!occupancy_.isFree(x, y, separation)) return false;
    occupancy_.add(x, y);
    return true;
  }

  // Sky position of an array position of the plate-solved image, rounded as
  // the answer writes it, and the pixel positions wcslib gives for it.
  void locate(SyntheticStar& star, double x, double y) {
    SkyPosition sky = projection_.toSky({x + 1.0, y + 1.0});
    sky.ra = decimal(std::fmod(std::fmod(sky.ra, 360.0) + 360.0, 360.0), 7);
    if (sky.ra >= 360.0) sky.ra = 0.0;
    sky.dec = decimal(sky.dec, 7);
    star.ra = sky.ra;
    star.dec = sky.dec;
    const PixelPosition p = projection_.toPixel(sky);
    star.wcsX = p.x;
    star.wcsY = p.y;
    star.rgbX = p.x - 1.0;
    star.rgbY = o_.mirrorRgb ? o_.height - p.y : p.y - 1.0;
    star.onImage =
        star.rgbX >= -0.5 && star.rgbX < o_.width - 0.5 && star.rgbY >= -0.5 && star.rgbY < o_.height - 0.5;
  }

  static double separation(const FieldOptions& o) {
    const int onImage =
        o.counts.solar + o.counts.crowded + o.counts.border + o.counts.offColour + o.counts.offMagnitude;
    const double room = 0.5 * std::sqrt(static_cast<double>(o.width) * o.height / std::max(onImage, 1));
    return std::clamp(room, 8.0, 30.0);
  }

 private:
  bool insideCircle(double x, double y) const {
    return std::hypot(x - circleX_, y - circleY_) <= circleRadius_;
  }

  const FieldOptions& o_;
  Projection& projection_;
  Random& random_;
  Occupancy occupancy_;
  double circleX_ = 0, circleY_ = 0, circleRadius_ = 0;
};

std::invalid_argument bad(const std::string& text) { return std::invalid_argument(text); }

}  // namespace

double searchRadiusArcmin(const FieldOptions& o) {
  const double scale = o.pixelScale / 3600.0;
  const double r = std::hypot(o.width / 2.0 * scale, o.height / 2.0 * scale) * 60.0;
  return std::min(r, 75.0);
}

int defaultDeadZone(const FieldOptions& o) { return static_cast<int>(std::nearbyint(o.height * 0.1)); }

void checkOptions(const FieldOptions& o) {
  const auto finite = [](std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  };
  if (o.width < 16 || o.height < 16 || o.width > 100000 || o.height > 100000 ||
      static_cast<double>(o.width) * o.height > 1.0e8)
    throw bad("The image size must be at least 16 x 16 and at most 100 million pixels (width " +
              std::to_string(o.width) + ", height " + std::to_string(o.height) + ").");
  if (o.unsignedZero != 32768 && o.unsignedZero != 32767)
    throw bad("The BZERO of unsigned 16-bit data must be 32768 or 32767, not " +
              std::to_string(o.unsignedZero) + ".");
  if (o.pixInsight && o.format != PixelFormat::Float32)
    throw bad("PixInsight data are 32-bit floating point: choose that format with the PixInsight option.");
  if (o.normalised && o.format != PixelFormat::Float32 && o.format != PixelFormat::Float64)
    throw bad("Normalised data are floating point: choose a 32-bit or 64-bit float format with them.");
  if (o.normalised && o.pixInsight) throw bad("Data are either normalised or PixInsight data, not both.");
  if (!(o.gain > 0.0 && std::isfinite(o.gain))) throw bad("The gain must be a finite number greater than 0.");
  const bool floating = o.format == PixelFormat::Float32 || o.format == PixelFormat::Float64;
  if ((o.blankBorder != 0 || o.blankStrip != 0) && !floating)
    throw bad("Blank (NaN) pixels need a floating-point format: choose f32, f64 or a normalised one.");
  if (o.blankBorder < 0 || 2 * static_cast<long long>(o.blankBorder) >= std::min(o.width, o.height) ||
      o.blankStrip < 0 || o.blankStrip >= o.width)
    throw bad("The blank border must leave part of the image, the blank strip part of its width.");
  if (o.outsideUnit != 0.0 && !o.normalised)
    throw bad("Pixels outside 0..1 go with normalised data: choose f32-normalised or f64-normalised.");
  if (!(o.outsideUnit >= 0.0 && o.outsideUnit <= 0.5))
    throw bad("The share of pixels outside 0..1 must lie between 0 and 0.5.");
  if (o.projection.size() != 3 ||
      !std::all_of(o.projection.begin(), o.projection.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
    throw bad("The projection must be a code of three capital letters such as TAN or SIN: \"" + o.projection +
              "\".");
  if (!std::isfinite(o.sipCornerShift) || std::abs(o.sipCornerShift) > 200.0)
    throw bad("The SIP corner shift must lie between -200 and 200 pixels.");
  if (o.sipCornerShift != 0.0 && o.projection != "TAN")
    throw bad("SIP distortion goes with the TAN projection only.");
  if (o.sipCornerShift != 0.0 && o.mirrorRgb)
    throw bad("Mirrored colour images cannot carry a SIP distortion.");
  if (o.plateSolution == PlateSolution::CdeltOnly && o.rotation != 0.0)
    throw bad("A plate solution of CDELT alone has no rotation: use a rotation of 0 with it.");
  if (!finite({o.centreRa,         o.centreDec, o.crpix1,     o.crpix2,      o.pixelScale,   o.rotation,
               o.skyRed,           o.skyGreen,  o.skyBlue,    o.skyGradient, o.noise,        o.fwhm,
               o.trueGreen,        o.trueBlue,  o.greenNomad, o.blueNomad,   o.ratioScatter, o.referenceMag,
               o.referenceRedFlux, o.bvMin,     o.bvMax,      o.vrMin,       o.vrMax,        o.magMin,
               o.magMax,           o.solarBv,   o.solarVr,    o.outlierOffset, o.clipLevel}))
    throw bad("Every numeric option must be a finite number.");
  if (!(std::abs(o.centreDec) < 89.9))
    throw bad("The declination of the field centre must lie between -89.9 and +89.9 degrees.");
  if (!(o.pixelScale > 0.01 && o.pixelScale <= 60.0))
    throw bad("The pixel scale must lie between 0.01 and 60 arc seconds per pixel.");
  if (!(o.fwhm >= 0.5 && o.fwhm <= 30.0)) throw bad("The FWHM must lie between 0.5 and 30 pixels.");
  if (!(o.noise >= 0.0)) throw bad("The noise must not be negative.");
  if (!(o.trueGreen > 0.0 && o.trueBlue > 0.0)) throw bad("The true factors must be greater than 0.");
  if (!(o.greenNomad > 0.0 && o.blueNomad > 0.0)) throw bad("The NOMAD constants must be greater than 0.");
  if (!(o.ratioScatter >= 0.0 && o.ratioScatter <= 0.2))
    throw bad("The ratio scatter must lie between 0 and 0.2.");
  if (!(o.outlierOffset > 0.0 && o.outlierOffset < 0.9))
    throw bad("The outlier offset must lie between 0 and 0.9.");
  if (!(o.clipLevel >= 0.0)) throw bad("The clipping level must not be negative.");
  if (!(o.referenceRedFlux > 0.0)) throw bad("The reference red flux must be greater than 0.");
  if (!(o.bvMax - o.bvMin > 2 * colourMargin) || !(o.vrMax - o.vrMin > 2 * colourMargin))
    throw bad("Each colour window must be wider than 0.02 magnitudes.");
  if (vRange({0.5 * (o.bvMin + o.bvMax), 0.5 * (o.vrMin + o.vrMax)}, o.magMin + magnitudeMargin,
             o.magMax - magnitudeMargin)
          .empty())
    throw bad("The magnitude window is too narrow for stars inside the colour window.");
  const StarCounts& c = o.counts;
  for (int n : {c.solar, c.border, c.offImage, c.offColour, c.offMagnitude, c.crowded, c.outlier})
    if (n < 0) throw bad("Star counts must not be negative.");
  if (c.total() > 1000000) throw bad("At most 1000000 catalogue stars can be generated.");
  if (c.crowded > c.solar)
    throw bad("Each crowded star needs a solar star beside it: at most as many crowded stars as solar ones.");
  const int dz = defaultDeadZone(o);
  if ((c.solar > 0 || c.outlier > 0) && (o.width - 2 * dz - 8 <= 0 || o.height - 2 * dz - 8 <= 0))
    throw bad("The image leaves no room for solar stars inside its dead-zone border of " +
              std::to_string(dz) + " pixels.");
  if (c.border > 0 && dz < 4)
    throw bad("The image is too small for stars in its dead-zone border of " + std::to_string(dz) +
              " pixels.");
  if (!finite({o.nomadBandError, o.nomadVError, o.gaiaErrorMin, o.gaiaErrorMax, o.properMotion}) ||
      o.nomadBandError < 0 || o.nomadVError < 0 || o.nomadBandError > 1 || o.nomadVError > 1 ||
      o.gaiaErrorMin < 0 || o.gaiaErrorMin > o.gaiaErrorMax || o.gaiaErrorMax > 1)
    throw bad("Catalogue errors must lie between 0 and 1 magnitude, the least Gaia error not above the largest.");
  if (o.properMotion < 0 || o.properMotion > 100000)
    throw bad("The proper motion must lie between 0 and 100000 mas/yr.");
  julianEpoch(o.observationDate);  // throws for a date it cannot read
  if (o.withoutSolution && o.headerOnly != HeaderOnlySolution::None)
    throw bad("A field without a plate solution has no header-only solution to write: leave out one of the two.");
  for (const ListedStar& s : o.listedStars)
    if (!std::isfinite(s.ra) || !std::isfinite(s.dec) || !std::isfinite(s.vMag) || std::abs(s.dec) > 90.0)
      throw bad("Every listed star needs a finite position on the sky and a finite magnitude.");
  if (o.baseName.empty() || o.baseName.find_first_of("/\\") != std::string::npos || o.baseName == "." ||
      o.baseName == "..")
    throw bad("The base name must be a plain file name without folders: \"" + o.baseName + "\".");
}

std::vector<SyntheticStar> makeStars(const FieldOptions& o, Projection& projection) {
  Random random(o.seed);
  Placer placer(o, projection, random);
  const double separation = Placer::separation(o);
  const int dz = defaultDeadZone(o);
  const double w = o.width, h = o.height;
  const Box usable{dz + 4.0, w - 1 - dz - 4.0, dz + 4.0, h - 1 - dz - 4.0};
  const Box image{2.0, w - 3.0, 2.0, h - 3.0};
  // The border bands: up to dz − 2 pixels from an edge, so that the program's
  // strict on-image test refuses them with either transform.
  const double band = dz - 2.0;
  const std::vector<Box> borders = {{2.0, band, 2.0, h - 3.0},
                                    {w - 1 - band, w - 3.0, 2.0, h - 3.0},
                                    {2.0, w - 3.0, 2.0, band},
                                    {2.0, w - 3.0, h - 1 - band, h - 3.0}};

  std::vector<SyntheticStar> stars;
  stars.reserve(static_cast<std::size_t>(o.counts.total()));
  const auto solarLike = [&](StarKind kind, double x, double y, double vAtLeast) -> bool {
    SyntheticStar star;
    star.kind = kind;
    Colours colours;
    auto v = inWindowV(
        random, o, [&] { return inWindowColours(random, o); }, colours, vAtLeast);
    if (!v) {
      // Only a crowded companion, which must be fainter than its neighbour,
      // can find no room; the window itself was checked.
      if (kind == StarKind::Crowded) return false;
      throw bad("The magnitude window is too narrow for stars inside the colour window.");
    }
    setMagnitudes(star, *v, colours);
    setSolarFluxes(star, o, random);
    placer.locate(star, x, y);
    stars.push_back(star);
    return true;
  };

  std::vector<std::pair<double, double>> solarSpots;
  for (int i = 0; i < o.counts.solar; ++i) {
    auto [x, y] = placer.spot({usable}, separation);
    solarLike(StarKind::Solar, x, y, -1e9);
    solarSpots.push_back({x, y});
  }

  // Crowded companions: fainter than their Solar neighbour, so that the
  // neighbour is measured first and the companion falls to the crowding test.
  int crowded = 0;
  for (std::size_t i = 0; i < solarSpots.size() && crowded < o.counts.crowded; ++i) {
    const double vPrimary = stars[i].vMag;
    for (int attempt = 0; attempt < 50; ++attempt) {
      const double dx = random.uniform(8.0, 20.0) * (random.coin() ? 1 : -1);
      const double dy = random.uniform(8.0, 20.0) * (random.coin() ? 1 : -1);
      const double x = solarSpots[i].first + dx, y = solarSpots[i].second + dy;
      if (x < usable.x0 || x > usable.x1 || y < usable.y0 || y > usable.y1) continue;
      if (!placer.tryAdd(x, y, 8.0)) continue;
      if (solarLike(StarKind::Crowded, x, y, vPrimary + 0.3)) ++crowded;
      break;
    }
  }
  if (crowded < o.counts.crowded)
    throw bad("Only " + std::to_string(crowded) + " of " + std::to_string(o.counts.crowded) +
              " crowded stars found room beside a solar star; use fewer crowded stars or a wider magnitude "
              "window.");

  for (int i = 0; i < o.counts.border; ++i) {
    auto [x, y] = placer.spot(borders, separation);
    solarLike(StarKind::Border, x, y, -1e9);
  }

  for (int i = 0; i < o.counts.offColour; ++i) {
    SyntheticStar star;
    star.kind = StarKind::OffColour;
    Colours colours;
    auto v = inWindowV(
        random, o, [&] { return offWindowColours(random, o); }, colours);
    if (!v) throw bad("The magnitude window is too narrow for stars outside the colour window.");
    setMagnitudes(star, *v, colours);
    setColourFluxes(star, o);
    auto [x, y] = placer.spot({image}, separation);
    placer.locate(star, x, y);
    stars.push_back(star);
  }

  for (int i = 0; i < o.counts.offMagnitude; ++i) {
    SyntheticStar star;
    star.kind = StarKind::OffMagnitude;
    const Colours c = inWindowColours(random, o);
    // Every magnitude inside the server's 10..20; the brightest below the
    // window, or the faintest above it. They also stay outside the window
    // of the program's defaults button (14 to 18), where the bright ones,
    // saturated in 16-bit data, would spoil a calibration.
    const double lowest = std::min({c.bv, 0.0, -c.vr}), highest = std::max({c.bv, 0.0, -c.vr});
    const Range server{serverBright - lowest, serverFaint - highest};
    const Range bright{server.lo, std::min(server.hi, std::min(o.magMin, buttonMagMin) - 0.1 - lowest)};
    const Range faint{std::max(server.lo, std::max(o.magMax, classicMagMax) + 0.1 - highest), server.hi};
    std::vector<Range> choices;
    if (!bright.empty()) choices.push_back(bright);
    if (!faint.empty()) choices.push_back(faint);
    if (choices.empty())
      throw bad("The magnitude window leaves no room between 10 and 20 for stars outside it.");
    const Range& r = choices[random.index(choices.size())];
    setMagnitudes(star, random.uniform(r.lo, r.hi), c);
    setSolarFluxes(star, o, random);
    auto [x, y] = placer.spot({image}, separation);
    placer.locate(star, x, y);
    stars.push_back(star);
  }

  for (int i = 0; i < o.counts.offImage; ++i) {
    auto [x, y] = placer.offImageSpot();
    solarLike(StarKind::OffImage, x, y, -1e9);
  }

  // Outliers last, so that a field without them draws what it always drew.
  for (int i = 0; i < o.counts.outlier; ++i) {
    auto [x, y] = placer.spot({usable}, separation);
    solarLike(StarKind::Outlier, x, y, -1e9);
    SyntheticStar& star = stars.back();
    const double up = 1.0 + o.outlierOffset, down = 1.0 - o.outlierOffset;
    const bool greenHigh = i % 2 == 0;
    setFluxes(star, o, o.trueGreen * (greenHigh ? up : down), o.trueBlue * (greenHigh ? down : up));
  }

  // The answer lists the stars in no particular order (Fisher–Yates).
  for (std::size_t i = stars.size(); i > 1; --i) std::swap(stars[i - 1], stars[random.index(i)]);
  return stars;
}

}  // namespace vellumar::synthetic
