#include "fits/header_cards.h"

#include <charconv>

#include "core/number_text.h"
#include "fits/fits_header.h"

namespace vellumar {

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool cardKeywordIs(std::string_view card, std::string_view upperKeyword) {
  std::string_view keyword = trimBlanks(card.substr(0, 8));
  if (keyword.size() != upperKeyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    char c = keyword[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upperKeyword[i]) return false;
  }
  return true;
}

std::string_view cardValueToken(std::string_view card) {
  if (card.size() <= 10) return {};
  std::string_view token = trimBlanks(card.substr(10, 69));
  size_t cut = token.find_first_of(" /");
  return cut == std::string_view::npos ? token : token.substr(0, cut);
}

const std::string* findCard(const std::vector<std::string>& cards, std::string_view upperKeyword) {
  for (const std::string& card : cards)
    if (cardKeywordIs(card, upperKeyword)) return &card;
  return nullptr;
}

bool holdsPlateSolutionKeywords(const std::vector<std::string>& cards) {
  for (const char* keyword : {"CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CDELT1", "CDELT2",
                              "CD1_1", "CD1_2", "CD2_1", "CD2_2", "PC1_1", "PC1_2", "PC2_1", "PC2_2"})
    if (findCard(cards, keyword)) return true;
  return false;
}

namespace {

template <typename Number>
std::optional<Number> parseToken(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  Number value{};
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> cardNumber(const std::vector<std::string>& cards, std::string_view upperKeyword) {
  const std::string* card = findCard(cards, upperKeyword);
  if (!card) return std::nullopt;
  return parseToken<double>(cardValueToken(*card));
}

std::optional<long long> cardInteger(const std::vector<std::string>& cards, std::string_view upperKeyword) {
  const std::string* card = findCard(cards, upperKeyword);
  if (!card) return std::nullopt;
  return parseToken<long long>(cardValueToken(*card));
}

std::optional<std::string> cardString(const std::vector<std::string>& cards, std::string_view upperKeyword) {
  const std::string* card = findCard(cards, upperKeyword);
  if (!card || card->size() <= 10) return std::nullopt;
  std::string_view value = trimBlanks(std::string_view(*card).substr(10, 70));
  if (!value.empty() && value.front() == '\'') {
    value.remove_prefix(1);
    value = trimBlanks(value.substr(0, value.find('\'')));
  } else {
    value = cardValueToken(*card);
  }
  return upperAscii(value);
}

bool readHeaderRecords(RawFileReader& file, KeptCards kept, std::vector<std::string>* cards) {
  char record[fitsRecordBytes];
  for (size_t cardsRead = 0;; cardsRead += fitsCardsPerRecord) {
    if (cardsRead >= maxHeaderCards) return false;
    if (file.read(record, fitsRecordBytes) < fitsRecordBytes) return false;
    bool endFound = false;
    for (size_t i = 0; i < fitsCardsPerRecord; ++i) {
      std::string_view card(record + i * fitsCardBytes, fitsCardBytes);
      bool isEnd = !endFound && isEndCard(card);
      bool keep = false;
      switch (kept) {
        case KeptCards::none:
          break;
        case KeptCards::upToEnd:
          keep = !endFound;
          break;
        case KeptCards::beforeEnd:
          keep = !endFound && !isEnd;
          break;
        case KeptCards::wholeRecords:
          keep = true;
          break;
      }
      if (keep) cards->emplace_back(card);
      if (isEnd) {
        endFound = true;
        if (kept != KeptCards::wholeRecords) break;
      }
    }
    if (endFound) return true;
  }
}

}  // namespace vellumar
