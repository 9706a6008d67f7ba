#include "astrometry/wcslib_header.h"

#include <algorithm>
#include <string_view>

#include "core/number_text.h"
#include "fits/header_cards.h"

namespace vellumar {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A SIP coefficient's card: keyword A_p_q, B_p_q, AP_p_q or BP_p_q.
bool isSipCoefficient(std::string_view record) {
  std::string_view keyword = record.substr(0, 8);
  keyword = keyword.substr(0, keyword.find_last_not_of(' ') + 1);
  for (std::string_view prefix : {"AP_", "BP_", "A_", "B_"}) {
    if (keyword.substr(0, prefix.size()) != prefix) continue;
    std::string_view orders = keyword.substr(prefix.size());
    const size_t cut = orders.find('_');
    if (cut == 0 || cut == std::string_view::npos || cut + 1 == orders.size()) return false;
    return orders.find_first_not_of("0123456789_") == std::string_view::npos &&
           orders.find('_', cut + 1) == std::string_view::npos;
  }
  return false;
}

// Whether a card's value field (columns 11 to 80) is one number, integer or
// real with an E or D exponent, followed by blanks or a comment.
bool isOneNumber(std::string_view value) {
  size_t i = value.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  auto digits = [&] {
    const size_t from = i;
    while (i < value.size() && isDigit(value[i])) ++i;
    return i > from;
  };
  if (value[i] == '+' || value[i] == '-') ++i;
  bool mantissa = digits();
  if (i < value.size() && value[i] == '.') {
    ++i;
    mantissa = digits() || mantissa;
  }
  if (!mantissa) return false;
  if (i < value.size() && (value[i] == 'E' || value[i] == 'e' || value[i] == 'D' || value[i] == 'd')) {
    ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    if (!digits()) return false;
  }
  i = value.find_first_not_of(' ', i);
  return i == std::string_view::npos || value[i] == '/';
}

// Whether a card holds a string value without its closing quote (a doubled
// quote inside a string stands for one quote).
bool hasUnclosedString(std::string_view record) {
  if (record.substr(8, 2) != "= ") return false;
  const size_t open = record.find_first_not_of(' ', 10);
  if (open == std::string_view::npos || record[open] != '\'') return false;
  for (size_t i = open + 1; i < record.size(); ++i) {
    if (record[i] != '\'') continue;
    if (i + 1 < record.size() && record[i + 1] == '\'') {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

// The keywords of the distortion functions: the function of an axis
// (CPDISja), its records (DPja), and what only describes it (CPERRja).
enum class DistortionCard { none, function, record, description };
struct Family {
  std::string_view prefix;
  DistortionCard kind;
  std::string_view function;  // of a record: the keyword prefix of its function
  bool axisNumber;            // the prefix is followed by an axis number
};
constexpr Family families[] = {
    {"D2IMDIS", DistortionCard::function, "", true}, {"D2IMERR", DistortionCard::description, "", true},
    {"D2IMEXT", DistortionCard::description, "", false}, {"D2IM", DistortionCard::record, "D2IMDIS", true},
    {"CPDIS", DistortionCard::function, "", true},   {"CQDIS", DistortionCard::function, "", true},
    {"CPERR", DistortionCard::description, "", true}, {"CQERR", DistortionCard::description, "", true},
    {"DVERR", DistortionCard::description, "", false}, {"DP", DistortionCard::record, "CPDIS", true},
    {"DQ", DistortionCard::record, "CQDIS", true},
};

struct DistortionKeyword {
  DistortionCard kind = DistortionCard::none;
  std::string_view function;
  std::string axis;        // the axis number as written
  bool primary = false;    // of the primary solution: no alternate letter
};

// What a keyword (upper-cased, trimmed) is to the distortion functions:
// PREFIX, the axis number where the family has one, and an optional
// alternate-description letter.
DistortionKeyword distortionKeyword(std::string_view keyword) {
  for (const Family& f : families) {
    if (!keyword.starts_with(f.prefix)) continue;
    std::string_view rest = keyword.substr(f.prefix.size());
    size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits])) ++digits;
    if (f.axisNumber != (digits > 0)) continue;
    const std::string_view letter = rest.substr(digits);
    if (letter.size() > 1 || (letter.size() == 1 && (letter[0] < 'A' || letter[0] > 'Z'))) continue;
    return {f.kind, f.function, std::string(rest.substr(0, digits)), letter.empty()};
  }
  return {};
}

std::string keywordOf(std::string_view record) { return upperAscii(trimBlanks(record.substr(0, 8))); }

// IRAF's WATi_nnn cards, which hold the TNX and ZPX distortions (read here
// only by their linear part, or refused): wcspih writes before its buffer
// on WATi_000.
bool isIrafWat(std::string_view keyword) {
  if (!keyword.starts_with("WAT")) return false;
  const std::string_view rest = keyword.substr(3);
  const size_t underscore = rest.find('_');
  if (underscore == 0 || underscore == std::string_view::npos || underscore + 1 == rest.size()) return false;
  for (size_t i = 0; i < rest.size(); ++i)
    if (i != underscore && !isDigit(rest[i])) return false;
  return true;
}

// The axis count of a NAXIS, WCSAXES or WCSAXESa card as wcslib's scanner
// reads it (the leading digits after a sign) is one a header may have.
bool isAxisCountCard(std::string_view keyword) { return keyword == "NAXIS" || keyword.starts_with("WCSAXES"); }
bool axisCountWithinRange(std::string_view record, std::string& refusal) {
  const std::string keyword = keywordOf(record);
  const std::string_view token = cardValueToken(record);
  // Signs and zeros before the digits: any minus among them makes the
  // count negative to the scanner.
  const size_t digit = token.find_first_not_of("+-0");
  if (digit == std::string_view::npos) return true;  // no count, or 0
  const bool negative = token.substr(0, digit).find('-') != std::string_view::npos;
  const size_t digitsEnd = std::min(token.find_first_not_of("0123456789", digit), token.size());
  if (digit >= digitsEnd) return true;
  if (negative) {
    refusal = "The plate solution's " + keyword + " (" + std::string(token) + ") is no count of axes.";
    return false;
  }
  if (digitsEnd - digit > 3 || leadingDigitsValue(token.substr(digit, digitsEnd - digit)) > 999) {
    refusal = "The plate solution's " + keyword + " (" + std::string(token) +
              ") counts more axes than a FITS image may have.";
    return false;
  }
  return true;
}

}  // namespace

bool wcslibHeader(const std::vector<std::string>& cards, WcslibHeader& header, std::string& refusal) {
  header = WcslibHeader{};
  std::vector<std::string> records;
  records.reserve(cards.size());
  for (const std::string& card : cards) {
    std::string record = card.substr(0, 80);
    record.resize(80, ' ');
    for (char& c : record)
      if (c < ' ' || c > '~') c = ' ';
    records.push_back(std::move(record));
  }

  // The primary solution's distortion functions, by keyword.
  std::vector<std::string> functions;
  for (const std::string& record : records) {
    const std::string keyword = keywordOf(record);
    const DistortionKeyword d = distortionKeyword(keyword);
    if (d.kind == DistortionCard::function && d.primary) functions.push_back(keyword);
  }

  std::vector<std::string> passedOver;
  auto note = [&](const std::string& item) {
    if (std::find(passedOver.begin(), passedOver.end(), item) == passedOver.end()) passedOver.push_back(item);
  };
  header.records.reserve(records.size() * 80);
  for (const std::string& record : records) {
    const std::string keyword = keywordOf(record);
    if (isAxisCountCard(keyword) && !axisCountWithinRange(record, refusal)) return false;
    const DistortionKeyword d = distortionKeyword(keyword);
    if (d.kind != DistortionCard::none) {
      if (d.primary && d.kind == DistortionCard::function) {
        const std::optional<std::string> type = cardString(std::vector<std::string>{record}, keyword);
        note(type ? keyword + " '" + *type + "'" : keyword);
      } else if (d.primary && d.kind == DistortionCard::record) {
        const std::string function = std::string(d.function) + d.axis;
        if (std::find(functions.begin(), functions.end(), function) == functions.end())
          note(keyword + " without its " + function);
      }
      continue;
    }
    if (isIrafWat(keyword) || hasUnclosedString(record)) continue;
    if (isSipCoefficient(record) && !(record.compare(8, 2, "= ") == 0 && isOneNumber(std::string_view(record).substr(10))))
      continue;
    header.records += record;
  }
  if (!passedOver.empty()) {
    std::string list;
    for (const std::string& item : passedOver) list += (list.empty() ? "" : ", ") + item;
    header.passedOver =
        "The plate solution's distortion (" + list + ") is not applied; Vellumar uses the rest of the solution.";
  }
  return true;
}

}  // namespace vellumar
