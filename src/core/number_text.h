// Numbers to and from text, always with "." as the decimal separator whatever
// the process locale (Qt changes it), and the roundings the results use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumar {

// trimBlanks: `text` without leading and trailing blanks and control
// characters (bytes up to and including the blank); a view into `text`.
std::string_view trimBlanks(std::string_view text);

// parseDecimal: a decimal number: optional sign, digits with an optional
// point and fraction, optional exponent with "E" or "e"; blanks around it
// allowed. A value beyond the double range reads as an infinity, one below
// it as 0. Anything else (empty text, "inf", "nan", hex, a "D" exponent,
// trailing characters) gives nothing.
std::optional<double> parseDecimal(std::string_view text);

// parsePositiveSetting: a settings-file value that is either empty (blanks
// only) for automatic, or a finite number above 0 (parseDecimal). Gives the
// number, an empty optional for automatic, or nothing when the text is
// neither ("abc", "0", "-1", "inf", "1e999").
std::optional<std::optional<double>> parsePositiveSetting(std::string_view text);

// parseInteger: a signed decimal integer in the 32-bit range, blanks around
// it allowed; nothing for anything else, a value out of range included.
std::optional<int> parseInteger(std::string_view text);

// leadingDigitsValue: the number formed by the leading digits of the text
// (after an optional sign); 0 when there are none or they exceed the int
// range. Never fails.
int leadingDigitsValue(std::string_view text);

// formatFixed: fixed-point text with `decimals` decimals, right-aligned in at
// least `width` characters (blank padded), like "%*.*f"; the last figure
// rounded half away from zero on the value's first 18 significant decimal
// digits (1.125 gives "1.13"), as a user reading the digits would round.
// A NaN gives "NAN", infinities "INF" and "-INF".
std::string formatFixed(double value, int width, int decimals);

// formatInteger: a decimal integer right-aligned in at least `width`
// characters.
std::string formatInteger(long long value, int width);

// roundHalfEven: the nearest integer, a half going to the even neighbour
// (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

}  // namespace vellumar
