#include "calibration/shown_numbers.h"

#include "core/number_text.h"

namespace vellumar {

float starTableNumber(std::string_view text) {
  std::optional<double> value = parseDecimal(text);
  if (!value) throw OperationError("\"" + std::string(text) + "\" in the star table is not a number");
  return static_cast<float>(*value);
}

double shownNumber(std::string_view text) { return parseDecimal(text).value_or(0.0); }

std::string twoDecimals(double value) { return formatFixed(value, 4, 2); }

std::string twoDecimalsTrimmed(double value) { return std::string(trimBlanks(formatFixed(value, 4, 2))); }

}  // namespace vellumar
