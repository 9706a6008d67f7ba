#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vellumar {

std::string_view trimBlanks(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

std::optional<double> parseDecimal(std::string_view text) {
  text = trimBlanks(text);
  // Check the grammar first: from_chars would also take "inf", "nan", hex.
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  std::string_view body = text;
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ptr != body.data() + body.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity, underflow as zero, as a reader would take them.
    bool negative = body[0] == '-';
    bool tiny = body.find_first_of("123456789") == std::string_view::npos ||
                body.find("e-") != std::string_view::npos || body.find("E-") != std::string_view::npos;
    value = tiny ? (negative ? -0.0 : 0.0)
                 : (negative ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::infinity());
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::optional<double>> parsePositiveSetting(std::string_view text) {
  std::string_view body = trimBlanks(text);
  if (body.empty()) return std::optional<double>();
  std::optional<double> value = parseDecimal(body);
  if (!value || !(*value > 0.0) || !std::isfinite(*value)) return std::nullopt;
  return std::optional<double>(*value);
}

std::optional<int> parseInteger(std::string_view text) {
  text = trimBlanks(text);
  // One optional sign, then digits only.
  size_t digitsFrom = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (digitsFrom == text.size()) return std::nullopt;
  for (size_t i = digitsFrom; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  if (text[0] == '+') text.remove_prefix(1);
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

int leadingDigitsValue(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > std::numeric_limits<int>::max()) return 0;
  }
  return static_cast<int>(negative ? -value : value);
}

std::string formatFixed(double value, int width, int decimals) {
  auto pad = [width](std::string text) {
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
  };
  if (std::isnan(value)) return pad("NAN");
  if (std::isinf(value)) return pad(value > 0 ? "INF" : "-INF");
  if (decimals < 0) decimals = 0;
  if (std::fabs(value) >= 1e18) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return pad(buffer);
  }
  // The value's first 18 significant decimal digits, rounded half away from
  // zero at the wanted decimal: exact halves such as 1.125 give 1.13.
  char sci[64];
  auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 17);
  std::string text(sci, res.ptr);
  size_t e = text.find('e');
  int exponent = std::stoi(text.substr(e + 1));
  std::string mantissa = text.substr(0, 1) + text.substr(2, e - 2);  // 18 digits
  // digits[k] has the place value 10^(exponent - k).
  // Build the integer of all digits down to 10^-decimals, plus the next digit.
  std::string kept;
  int lowest = -decimals;
  for (int place = std::max(exponent, 0); place >= lowest; --place) {
    int k = exponent - place;
    kept += (k >= 0 && k < static_cast<int>(mantissa.size())) ? mantissa[k] : '0';
  }
  int nextK = exponent - (lowest - 1);
  bool roundUp = nextK >= 0 && nextK < static_cast<int>(mantissa.size()) && mantissa[nextK] >= '5';
  if (roundUp) {
    int k = static_cast<int>(kept.size()) - 1;
    while (k >= 0 && kept[k] == '9') kept[k--] = '0';
    if (k >= 0) ++kept[k];
    else kept.insert(kept.begin(), '1');
  }
  std::string out = kept.substr(0, kept.size() - decimals);
  size_t firstNonZero = out.find_first_not_of('0');
  out = firstNonZero == std::string::npos ? "0" : out.substr(firstNonZero);
  if (decimals > 0) {
    out += '.';
    out.append(kept, kept.size() - decimals);
  }
  bool zero = kept.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !zero) out.insert(out.begin(), '-');
  return pad(out);
}

std::string formatInteger(long long value, int width) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*lld", width, value);
  return buffer;
}

double roundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace vellumar
