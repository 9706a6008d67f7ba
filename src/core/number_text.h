// Numbers to and from text, always with "." as the decimal separator whatever
// the process locale (Qt changes it), and the roundings the results use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumar {

// The text without leading and trailing blanks and control characters
// (characters up to and including the blank).
std::string_view trimBlanks(std::string_view text);

// A decimal number: optional sign, digits with an optional point and
// fraction, optional exponent with "E" or "e". Blanks around it are allowed.
// Anything else (empty text, "inf", "nan", hex, a "D" exponent, trailing
// characters) gives nothing.
std::optional<double> parseDecimal(std::string_view text);

// A signed decimal integer in the 32-bit range, blanks around it allowed.
std::optional<int> parseInteger(std::string_view text);

// The number formed by the leading digits of the text (after an optional
// sign); 0 when there are none. Never fails.
int leadingDigitsValue(std::string_view text);

// Fixed-point text with the given number of decimals, right-aligned in a
// field of at least `width` characters (blank padded), like "%*.*f".
// The decimal figure is rounded half away from zero on the shortest decimal
// form of the value, as a user reading the digits would round.
std::string formatFixed(double value, int width, int decimals);

// A decimal integer right-aligned in a field of at least `width` characters.
std::string formatInteger(long long value, int width);

// Nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

}  // namespace vellumar
