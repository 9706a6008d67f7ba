#include "fits/header_editing.h"

#include <algorithm>
#include <charconv>

#include "core/number_text.h"
#include "fits/header_cards.h"
#include "fits/mono_copy.h"

namespace vellumar {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

// PREFIX followed by one digit ("CTYPE1").
bool isAxisKeyword(std::string_view k, std::string_view prefix) {
  return k.size() == prefix.size() + 1 && k.starts_with(prefix) && isDigit(k.back());
}

// PREFIX, digits, "_", digits ("CD1_2", "PV2_10", "A_2_0" with prefix "A_").
bool isTermKeyword(std::string_view k, std::string_view prefix) {
  if (!k.starts_with(prefix)) return false;
  k.remove_prefix(prefix.size());
  size_t underscore = k.find('_');
  if (underscore == 0 || underscore == std::string_view::npos || underscore + 1 == k.size()) return false;
  for (size_t i = 0; i < k.size(); ++i)
    if (i != underscore && !isDigit(k[i])) return false;
  return true;
}

bool isSipKeyword(std::string_view k) {
  for (std::string_view prefix : {"A_", "B_", "AP_", "BP_"}) {
    if (!k.starts_with(prefix)) continue;
    std::string_view rest = k.substr(prefix.size());
    if (rest == "ORDER" || rest == "DMAX") return true;
    if (isTermKeyword(rest, "")) return true;
  }
  return false;
}

// The two COMMENT cards with which cfitsio (and other writers) open every
// header they create: a new file gets them anew.
bool isStandardComment(std::string_view card) {
  if (!card.starts_with("COMMENT")) return false;
  std::string_view text = trimBlanks(card.substr(8));
  return text.starts_with("FITS (Flexible Image Transport System) format is defined in") ||
         text.starts_with("and Astrophysics', volume 376, page 359");
}

// A keyword of the primary description or of an alternate one.
bool isDescriptionKeyword(std::string_view k) {
  for (std::string_view prefix : {"CTYPE", "CUNIT", "CRVAL", "CRPIX", "CDELT", "CROTA"})
    if (isAxisKeyword(k, prefix)) return true;
  for (std::string_view prefix : {"CD", "PC", "PV", "PS"})
    if (isTermKeyword(k, prefix)) return true;
  for (std::string_view exact : {"WCSAXES", "LONPOLE", "LATPOLE", "RADESYS", "EQUINOX", "WCSNAME"})
    if (k == exact) return true;
  return false;
}

// An alternate description's keyword: a description keyword with a letter
// at its end ("CTYPE1A", "WCSNAMEB").
bool isAlternateKeyword(std::string_view k) {
  if (k.empty() || !isLetter(k.back())) return false;
  std::string_view base = k.substr(0, k.size() - 1);
  return isDescriptionKeyword(base) && !isDescriptionKeyword(k);
}

// The comment of a card ("/ ..." after the value), without the slash and
// leading blanks; empty when it has none. Slashes inside a quoted string are
// part of the value.
std::string cardComment(std::string_view card) {
  if (card.size() <= 10 || card.substr(8, 2) != "= ") return {};
  bool quoted = false;
  for (size_t i = 10; i < card.size(); ++i) {
    if (card[i] == '\'') quoted = !quoted;
    if (!quoted && card[i] == '/') return std::string(trimBlanks(card.substr(i + 1)));
  }
  return {};
}

std::optional<double> cardNumber(std::string_view card) { return parseDecimal(cardValueToken(card)); }

std::string padded(std::string text) {
  if (text.size() > fitsCardBytes) text.resize(fitsCardBytes);
  text.resize(fitsCardBytes, ' ');
  return text;
}

std::string valueCard(std::string_view keyword, const std::string& value, std::string_view comment) {
  std::string card(keyword.substr(0, 8));
  card.resize(8, ' ');
  card += "= ";
  if (value.size() < 20) card += std::string(20 - value.size(), ' ');
  card += value;
  if (!comment.empty()) card += " / " + std::string(comment);
  return padded(card);
}

}  // namespace

std::string cardKeyword(std::string_view card) { return upperAscii(trimBlanks(card.substr(0, 8))); }

bool isPlateSolutionKeyword(std::string_view keyword) {
  return isDescriptionKeyword(keyword) || isAlternateKeyword(keyword) || keyword == "RADECSYS" ||
         keyword == "EPOCH" || isSipKeyword(keyword);
}

std::vector<std::string> carriedCards(const std::vector<std::string>& header) {
  std::vector<std::string> kept;
  for (const std::string& card : header) {
    std::string keyword = cardKeyword(card);
    if (keyword == "END") break;
    // The data's own layout and scale (describesStorage), and the range of
    // values, which new data do not keep.
    if (trimBlanks(card).empty() || describesStorage(card) || keyword == "DATAMIN" || keyword == "DATAMAX" ||
        isStandardComment(card))
      continue;
    bool printable = true;
    for (unsigned char c : card)
      if (c < 32 || c > 126) printable = false;
    std::string rawKeyword(trimBlanks(std::string_view(card).substr(0, 8)));
    bool plainKeyword = true;
    for (char c : rawKeyword)
      if (!isDigit(c) && !isLetter(c) && c != '_' && c != '-') plainKeyword = false;
    if (!printable || !plainKeyword) continue;
    kept.push_back(padded(card));
  }
  return kept;
}

std::vector<std::string> withPlateSolutionOf(const std::vector<std::string>& cards,
                                             const std::vector<std::string>& solution) {
  std::vector<std::string> solutionCards;
  for (const std::string& card : solution)
    if (isPlateSolutionKeyword(cardKeyword(card))) solutionCards.push_back(padded(card));
  std::vector<std::string> out;
  bool inserted = false;
  for (const std::string& card : cards) {
    if (!isPlateSolutionKeyword(cardKeyword(card))) {
      out.push_back(card);
      continue;
    }
    if (!inserted) out.insert(out.end(), solutionCards.begin(), solutionCards.end());
    inserted = true;
  }
  if (!inserted) out.insert(out.end(), solutionCards.begin(), solutionCards.end());
  return out;
}

std::vector<std::string> withPrimaryPlateSolution(std::vector<std::string> extension,
                                                  const std::vector<std::string>& primary) {
  if (holdsPlateSolutionKeywords(extension) || !holdsPlateSolutionKeywords(primary)) return extension;
  std::vector<std::string> inherited;
  for (const std::string& card : primary) {
    const std::string keyword = cardKeyword(card);
    if (keyword == "END") break;
    if (isPlateSolutionKeyword(keyword) && !findCard(extension, keyword)) inherited.push_back(padded(card));
  }
  auto end = std::find_if(extension.begin(), extension.end(),
                          [](const std::string& card) { return cardKeyword(card) == "END"; });
  extension.insert(end, inherited.begin(), inherited.end());
  return extension;
}

std::optional<std::vector<std::string>> mirroredPlateSolution(const std::vector<std::string>& cards,
                                                              int height) {
  bool haveCd = false, havePc = false, haveCrpix2 = false;
  for (const std::string& card : cards) {
    std::string k = cardKeyword(card);
    // SIP terms act on pixel offsets and would need every odd power of the
    // row offset negated; PV terms (projection parameters, TPV) act after
    // the matrix and stay as they are.
    if (isSipKeyword(k)) return std::nullopt;
    if (k.rfind("CTYPE", 0) == 0 && card.find("-SIP") != std::string::npos) return std::nullopt;
    if (k == "CD1_1" || k == "CD1_2" || k == "CD2_1" || k == "CD2_2") haveCd = true;
    if (k == "PC1_1" || k == "PC1_2" || k == "PC2_1" || k == "PC2_2") havePc = true;
    if (k == "CRPIX2") haveCrpix2 = true;
  }
  if (!haveCrpix2) return std::nullopt;

  std::vector<std::string> out;
  for (const std::string& card : cards) {
    std::string k = cardKeyword(card);
    if (isAlternateKeyword(k)) continue;
    std::optional<double> value = cardNumber(card);
    auto negated = [&] {
      if (!value) return card;
      return realCard(k, -*value, cardComment(card));
    };
    if (k == "CRPIX2" && value) out.push_back(realCard(k, height + 1.0 - *value, cardComment(card)));
    else if (haveCd && (k == "CD1_2" || k == "CD2_2")) out.push_back(negated());
    else if (!haveCd && havePc && (k == "PC1_2" || k == "PC2_2")) out.push_back(negated());
    else if (!haveCd && !havePc && k == "CDELT2") out.push_back(negated());
    else out.push_back(card);
  }
  // A matrix term left out of the header is 0 and stays 0; a missing PC2_2
  // is 1 and becomes -1.
  if (!haveCd && havePc) {
    bool havePc22 = false;
    for (const std::string& card : cards) havePc22 = havePc22 || cardKeyword(card) == "PC2_2";
    if (!havePc22) out.push_back(realCard("PC2_2", -1.0));
  }
  return out;
}

std::string stringCard(std::string_view keyword, std::string_view text, std::string_view comment) {
  std::string content(text);
  if (content.size() < 8) content.resize(8, ' ');
  std::string value = "'";
  for (char c : content) {
    value += c;
    if (c == '\'') value += '\'';
  }
  value += "'";
  // The value field is at least 20 characters wide, as cfitsio writes it.
  if (value.size() < 20) value.resize(20, ' ');
  std::string card(keyword.substr(0, 8));
  card.resize(8, ' ');
  card += "= " + value;
  if (!comment.empty()) card += " / " + std::string(comment);
  return padded(card);
}

std::string realCard(std::string_view keyword, double value, std::string_view comment) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  for (char& c : text)
    if (c == 'e') c = 'E';
  if (text.find_first_of(".E") == std::string::npos) text += ".0";
  return valueCard(keyword, text, comment);
}

std::vector<std::string> withCard(std::vector<std::string> cards, const std::string& card) {
  std::string keyword = cardKeyword(card);
  for (std::string& existing : cards)
    if (cardKeyword(existing) == keyword) {
      existing = padded(card);
      return cards;
    }
  cards.push_back(padded(card));
  return cards;
}

std::vector<std::string> withoutKeyword(std::vector<std::string> cards, std::string_view keyword) {
  std::erase_if(cards, [&](const std::string& card) { return cardKeyword(card) == keyword; });
  return cards;
}

}  // namespace vellumar
