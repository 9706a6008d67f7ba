#include "catalogue/gaia_query.h"

#include <cmath>

#include "core/errors.h"
#include "core/number_text.h"

namespace vellumar {

namespace {

// The decimal number at the start of `text` (digits and at most one point,
// no sign, no exponent); advances past it. Nothing when there are no digits.
std::optional<double> leadingNumber(std::string_view& text) {
  size_t end = 0;
  bool point = false;
  bool digit = false;
  while (end < text.size()) {
    const char c = text[end];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++end;
  }
  if (!digit) return std::nullopt;
  std::optional<double> value = parseDecimal(text.substr(0, end));
  text.remove_prefix(end);
  return value;
}

bool startsWith(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string fixed(double value, int decimals) {
  return std::string(trimBlanks(formatFixed(value, 0, decimals)));
}

}  // namespace

std::optional<GaiaQuery> gaiaQueryOfField(std::string_view position, float minMag, float maxMag) {
  GaiaQuery query;
  query.minMag = minMag;
  query.maxMag = maxMag;
  if (!startsWith(position, "&-c=")) return std::nullopt;
  std::optional<double> ra = leadingNumber(position);
  if (!ra || position.empty() || (position.front() != '+' && position.front() != '-')) return std::nullopt;
  const double sign = position.front() == '-' ? -1.0 : 1.0;
  position.remove_prefix(1);
  std::optional<double> dec = leadingNumber(position);
  if (!dec || !startsWith(position, "&-c.rm=")) return std::nullopt;
  std::optional<double> radius = leadingNumber(position);
  if (!radius || !position.empty()) return std::nullopt;
  query.centreRa = *ra;
  query.centreDec = sign * *dec;
  query.radiusArcmin = *radius;
  const bool finite = std::isfinite(query.centreRa) && std::isfinite(query.centreDec) &&
                      std::isfinite(query.radiusArcmin) && std::isfinite(minMag) && std::isfinite(maxMag);
  if (!finite || query.centreRa > 360.0 || std::fabs(query.centreDec) > 90.0 || !(query.radiusArcmin > 0.0))
    return std::nullopt;
  return query;
}

std::string gaiaAdqlQuery(const GaiaQuery& q) {
  for (double value : {q.centreRa, q.centreDec, q.radiusArcmin, static_cast<double>(q.minMag),
                       static_cast<double>(q.maxMag)})
    if (!std::isfinite(value)) throw OperationError("The Gaia query needs finite numbers");
  const double low = std::floor(static_cast<double>(q.minMag) * 1000.0) / 1000.0 - 0.001;
  const double high = std::ceil(static_cast<double>(q.maxMag) * 1000.0) / 1000.0 + 0.001;
  return "SELECT TOP " + std::to_string(gaiaMaxRows) +
         " g.source_id, g.ra, g.dec, g.pmra, g.pmdec, g.ref_epoch, p.b_jkc_mag, p.v_jkc_mag, p.r_jkc_mag"
         " FROM gaiadr3.gaia_source AS g"
         " JOIN gaiadr3.synthetic_photometry_gspc AS p ON p.source_id = g.source_id"
         " WHERE 1 = CONTAINS(POINT('ICRS', g.ra, g.dec), CIRCLE('ICRS', " +
         fixed(q.centreRa, 6) + ", " + fixed(q.centreDec, 6) + ", " + fixed(q.radiusArcmin / 60.0, 8) +
         ")) AND p.v_jkc_mag >= " + fixed(low, 3) + " AND p.v_jkc_mag <= " + fixed(high, 3) +
         " ORDER BY p.v_jkc_mag";
}

std::string percentEncode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0x0F];
    }
  }
  return encoded;
}

std::string gaiaQueryUrl(std::string_view serviceBase, const GaiaQuery& query) {
  while (!serviceBase.empty() && serviceBase.back() == '/') serviceBase.remove_suffix(1);
  if (serviceBase.empty()) return {};
  return std::string(serviceBase) +
         "/sync?REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=" + percentEncode(gaiaAdqlQuery(query));
}

}  // namespace vellumar
