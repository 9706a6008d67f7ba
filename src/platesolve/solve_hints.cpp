#include "platesolve/solve_hints.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "core/number_text.h"
#include "fits/header_cards.h"

namespace vellumar {

namespace {

// Arc seconds on the sky of one micrometre at one millimetre of focal length.
constexpr double arcsecPerMicronPerMm = 206.264806;
// The spread a written scale is tried with, either way.
constexpr double scaleSpread = 0.10;
constexpr double maxScale = 3600.0;

bool onSky(double ra, double dec) {
  return std::isfinite(ra) && std::isfinite(dec) && ra >= 0.0 && ra < 360.0 && dec >= -90.0 && dec <= 90.0;
}

bool usableScale(double scale) { return std::isfinite(scale) && scale > 0.0 && scale <= maxScale; }

ScaleHint around(double scale, std::string source) {
  return {scale * (1.0 - scaleSpread), scale * (1.0 + scaleSpread), std::move(source)};
}

bool sexagesimalLooking(std::string_view text) {
  for (char c : text)
    if (c == ':' || c == ' ' || c == 'h' || c == 'H' || c == 'm' || c == 'M' || c == 's' || c == 'S' ||
        c == 'd' || c == 'D')
      return true;
  return false;
}

// A header value that is a number (degrees), or a text in sexagesimal
// (hours when `hours`), as degrees.
std::optional<double> angleValue(const std::vector<std::string>& cards, std::string_view keyword, bool hours) {
  if (!findCard(cards, keyword)) return std::nullopt;
  if (auto number = cardNumber(cards, keyword)) return *number;
  auto text = cardString(cards, keyword);
  if (!text) return std::nullopt;
  // A quoted plain number is degrees too ("83.82"), like an unquoted one.
  if (!sexagesimalLooking(*text)) return parseDecimal(*text);
  auto value = parseSexagesimal(*text);
  if (!value) return std::nullopt;
  return hours ? *value * 15.0 : *value;
}

std::optional<PositionHint> positionFrom(const std::vector<std::string>& cards, std::string_view raKey,
                                         std::string_view decKey, const char* source) {
  auto ra = angleValue(cards, raKey, true);
  auto dec = angleValue(cards, decKey, false);
  if (!ra || !dec || !onSky(*ra, *dec)) return std::nullopt;
  return PositionHint{*ra, *dec, defaultSearchRadius, source};
}

std::optional<PositionHint> positionFromSolution(const std::vector<std::string>& cards) {
  auto ctype1 = cardString(cards, "CTYPE1");
  auto ctype2 = cardString(cards, "CTYPE2");
  if (!ctype1 || !ctype2 || ctype1->rfind("RA--", 0) != 0 || ctype2->rfind("DEC-", 0) != 0) return std::nullopt;
  auto ra = cardNumber(cards, "CRVAL1");
  auto dec = cardNumber(cards, "CRVAL2");
  if (!ra || !dec) return std::nullopt;
  double wrapped = std::fmod(*ra, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  if (!onSky(wrapped, *dec)) return std::nullopt;
  return PositionHint{wrapped, *dec, defaultSearchRadius, "CRVAL1/CRVAL2"};
}

std::optional<ScaleHint> scaleFromOptics(const std::vector<std::string>& cards) {
  auto focal = cardNumber(cards, "FOCALLEN");
  auto pixel = cardNumber(cards, "XPIXSZ");
  if (!focal || !pixel || !(*focal > 0.0) || !(*pixel > 0.0)) return std::nullopt;
  double binning = 1.0;
  if (findCard(cards, "XBINNING")) {
    auto b = cardNumber(cards, "XBINNING");
    if (!b || !(*b >= 1.0) || *b > 64.0) return std::nullopt;
    binning = *b;
  }
  const double asWritten = arcsecPerMicronPerMm * *pixel / *focal;
  const double binned = asWritten * binning;
  if (!usableScale(asWritten) || !usableScale(binned)) return std::nullopt;
  return ScaleHint{asWritten * (1.0 - scaleSpread), binned * (1.0 + scaleSpread), "FOCALLEN/XPIXSZ"};
}

std::optional<ScaleHint> scaleFromSolution(const std::vector<std::string>& cards) {
  double degrees = 0;
  auto cd11 = cardNumber(cards, "CD1_1"), cd12 = cardNumber(cards, "CD1_2");
  auto cd21 = cardNumber(cards, "CD2_1"), cd22 = cardNumber(cards, "CD2_2");
  if (cd11 || cd12 || cd21 || cd22) {
    degrees = std::sqrt(std::abs(cd11.value_or(0) * cd22.value_or(0) - cd12.value_or(0) * cd21.value_or(0)));
  } else {
    auto d1 = cardNumber(cards, "CDELT1"), d2 = cardNumber(cards, "CDELT2");
    if (!d1 || !d2) return std::nullopt;
    degrees = std::sqrt(std::abs(*d1 * *d2));
  }
  const double scale = degrees * 3600.0;
  if (!usableScale(scale)) return std::nullopt;
  return around(scale, "CDELT");
}

// Numbers in the panel's words, with "." whatever the locale: `decimals`
// decimals, or (below 0) three significant figures.
std::string number(double value, int decimals) {
  char text[64];
  auto result = decimals >= 0 ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals)
                              : std::to_chars(text, text + sizeof text, value, std::chars_format::general, 3);
  return std::string(text, result.ptr);
}

}  // namespace

std::optional<double> parseSexagesimal(std::string_view text) {
  text = trimBlanks(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  double parts[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (count == 3) return std::nullopt;
    size_t start = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
    if (i == start) return std::nullopt;
    auto value = parseDecimal(text.substr(start, i - start));
    if (!value) return std::nullopt;
    parts[count++] = *value;
    // One separator: a colon, blanks, or a unit letter (and blanks after it).
    bool separated = false;
    if (i < text.size() && std::string_view("hHdDmMsS:").find(text[i]) != std::string_view::npos) {
      ++i;
      separated = true;
    }
    while (i < text.size() && text[i] == ' ') {
      ++i;
      separated = true;
    }
    if (!separated && i < text.size()) return std::nullopt;
  }
  if (count == 0) return std::nullopt;
  for (int k = 1; k < count; ++k)
    if (parts[k] >= 60.0) return std::nullopt;
  // Only the last part may have a fraction.
  for (int k = 0; k + 1 < count; ++k)
    if (parts[k] != std::floor(parts[k])) return std::nullopt;
  double value = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
  return negative ? -value : value;
}

SolveHints readSolveHints(const std::vector<std::string>& cards) {
  SolveHints hints;
  hints.position = positionFrom(cards, "RA", "DEC", "RA/DEC");
  if (!hints.position) hints.position = positionFrom(cards, "OBJCTRA", "OBJCTDEC", "OBJCTRA/OBJCTDEC");
  if (!hints.position) hints.position = positionFromSolution(cards);

  hints.scale = scaleFromOptics(cards);
  for (const char* keyword : {"PIXSCALE", "SECPIX", "SCALE"}) {
    if (hints.scale) break;
    auto value = cardNumber(cards, keyword);
    if (value && usableScale(*value)) hints.scale = around(*value, keyword);
  }
  if (!hints.scale) hints.scale = scaleFromSolution(cards);
  return hints;
}

std::optional<PositionHint> parsePositionText(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(trimBlanks(text.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  const auto angle = [](std::string_view part, bool hours) -> std::optional<double> {
    if (!sexagesimalLooking(part)) return parseDecimal(part);
    auto value = parseSexagesimal(part);
    if (!value) return std::nullopt;
    return hours ? *value * 15.0 : *value;
  };
  auto ra = angle(parts[0], true);
  auto dec = angle(parts[1], false);
  if (!ra || !dec || !onSky(*ra, *dec)) return std::nullopt;
  PositionHint hint{*ra, *dec, defaultSearchRadius, "typed"};
  if (parts.size() == 3) {
    auto radius = parseDecimal(parts[2]);
    if (!radius || !(*radius > 0.0) || *radius > 180.0) return std::nullopt;
    hint.radius = *radius;
  }
  return hint;
}

std::optional<ScaleHint> parseScaleText(std::string_view text) {
  auto value = parseDecimal(text);
  if (!value || !usableScale(*value)) return std::nullopt;
  return around(*value, "typed");
}

std::string hintsText(const SolveHints& hints) {
  if (!hints.position && !hints.scale) return "no hints: a blind solve";
  std::string text;
  if (hints.position) {
    const PositionHint& p = *hints.position;
    text += "position RA " + number(p.ra, 4) + "\u00b0, Dec " + number(p.dec, 4) + "\u00b0 within " +
            number(p.radius, -1) + "\u00b0 (" + p.source + ")";
  } else {
    text += "no position";
  }
  text += "; ";
  if (hints.scale) {
    const ScaleHint& s = *hints.scale;
    text += number(s.low, -1) + " to " + number(s.high, -1) + "\u2033 a pixel (" + s.source + ")";
  } else {
    text += "any pixel scale";
  }
  return text;
}

}  // namespace vellumar
