#include "fits/fits_header.h"

#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/number_text.h"
#include "fits/header_cards.h"

namespace vellumar {

namespace {

// The kept cards of a slot; an empty list when the slot's header has not
// been read. Raises OperationError for a slot outside 1..4.
const std::vector<std::string>& headerOf(const ChosenImages& images, int slot) {
  static const std::vector<std::string> none;
  if (slot < redIndex || slot > wcsIndex)
    throw OperationError("Image slot " + std::to_string(slot) + " does not exist");
  const auto& cards = images.fitsHeaders[slot];
  return cards ? *cards : none;
}

// A digest of header cards as read from the file (64-bit FNV-1a over their
// bytes): the kept cards may be another header's by now (an image
// extension's, taken in their place).
size_t digestOf(const std::vector<std::string>& cards) {
  uint64_t digest = 14695981039346656037ull;
  for (const std::string& card : cards) {
    for (unsigned char c : card) digest = (digest ^ c) * 1099511628211ull;
    digest = (digest ^ 0xFF) * 1099511628211ull;  // the end of a card
  }
  return static_cast<size_t>(digest);
}

std::string wantedKeyword(std::string_view keyword) { return upperAscii(trimBlanks(keyword)); }

// The first card whose keyword is the wanted one; the search stops there.
const std::string* findCard(const std::vector<std::string>& cards, const std::string& keyword) {
  for (const std::string& card : cards)
    if (cardKeywordIs(card, keyword)) return &card;
  return nullptr;
}

void showNotFound(Ui& ui, const std::string& keyword) {
  ui.showMessage("Keyword, " + keyword + ", not found in the FITS header.");
}

// A signed decimal integer and nothing else: sign, then digits only.
bool isDecimalInteger(std::string_view token) {
  size_t i = (!token.empty() && (token[0] == '+' || token[0] == '-')) ? 1 : 0;
  if (i == token.size()) return false;
  for (; i < token.size(); ++i)
    if (token[i] < '0' || token[i] > '9') return false;
  return true;
}

// The nearest 32-bit float. A value beyond the float range is an error
// rather than an infinity that later arithmetic would carry on with.
float toFloat(double value, const std::string& keyword, std::string_view token) {
  constexpr double largest = std::numeric_limits<float>::max();
  if (!(value >= -largest && value <= largest))
    throw OperationError("The value " + std::string(token) + " of keyword " + keyword +
                         " is outside the 32-bit floating-point range");
  return static_cast<float>(value);
}

}  // namespace

bool isEndCard(std::string_view card) {
  if (card.size() < 3) return false;
  if (upperAscii(card.substr(0, 3)) != "END") return false;
  for (size_t i = 3; i < 8 && i < card.size(); ++i)
    if (card[i] != ' ') return false;
  return true;
}

bool loadFitsHeader(ChosenImages& images, Ui& ui, int slot) {
  try {
    headerOf(images, slot);
    auto& cards = images.fitsHeaders[slot];
    if (!cards) cards.emplace();
    cards->clear();
    TimageData& image = images.imageInfo[slot];
    image.identity.reset();
    RawFileReader file(image.fileName);
    image.identity = file.identity();
    image.identityOf = image.fileName;
    bool complete = readHeaderRecords(file, KeptCards::upToEnd, &*cards);
    image.headerDigest = digestOf(*cards);
    return complete;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadFitsHeader");
    ui.showMessage("Function loadFitsHeader failed.");
    return false;
  }
}

bool chosenFileUnchanged(const ChosenImages& images, int slot) {
  if (slot < redIndex || slot > wcsIndex) return true;
  const TimageData& image = images.imageInfo[slot];
  if (!image.identity || image.identityOf != image.fileName || image.fileName.empty()) return true;
  try {
    RawFileReader file(image.fileName);
    if (!(file.identity() == *image.identity)) return false;
    // The same file, untouched by its times; its header read again all the
    // same, for a file rewritten in place with its old times put back.
    std::vector<std::string> cards;
    readHeaderRecords(file, KeptCards::upToEnd, &cards);
    return digestOf(cards) == image.headerDigest;
  } catch (const std::exception&) {
    return true;
  }
}

std::string changedFileText(const std::string& image, const std::string& path) {
  return image + " \"" + path + "\" has changed since it was chosen.\nDouble-click its field and choose it again.";
}

std::string slotImageName(int slot) {
  switch (slot) {
    case redIndex: return "The Red image";
    case greenIndex: return "The Green image";
    case blueIndex: return "The Blue image";
    default: return "The plate-solved image";
  }
}

float getFitsDouble(const ChosenImages& images, Ui& ui, int slot, std::string_view keyword) {
  try {
    std::string key = wantedKeyword(keyword);
    const std::string* card = findCard(headerOf(images, slot), key);
    if (!card) return missingKeywordValue;
    std::string_view token = cardValueToken(*card);
    std::optional<double> value = parseDecimal(token);
    if (!value) {
      showNotFound(ui, key);
      return missingKeywordValue;
    }
    return toFloat(*value, key, token);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getFitsDouble");
    return missingKeywordValue;
  }
}

int32_t getFitsInteger(const ChosenImages& images, Ui& ui, int slot, std::string_view keyword) {
  try {
    ui.processMessages();
    std::string key = wantedKeyword(keyword);
    const std::string* card = findCard(headerOf(images, slot), key);
    if (!card) return 0;
    std::string_view token = cardValueToken(*card);
    std::optional<int> value = isDecimalInteger(token) ? parseInteger(token) : std::nullopt;
    if (!value) {
      showNotFound(ui, key);
      return 0;
    }
    return *value;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getFitsInteger");
    return 0;
  }
}

std::string getFitsString(const ChosenImages& images, Ui& ui, int slot, std::string_view keyword,
                          std::string_view wanted) {
  try {
    ui.processMessages();
    const std::string* card = findCard(headerOf(images, slot), wantedKeyword(keyword));
    if (!card) return {};
    std::string upperWanted = upperAscii(wanted);
    if (cardValueToken(*card).find(upperWanted) == std::string_view::npos) return {};
    return upperWanted;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getFitsString");
    return {};
  }
}

bool fitsKeywordPresent(const ChosenImages& images, Ui& ui, int slot, std::string_view keyword) {
  try {
    ui.processMessages();
    return findCard(headerOf(images, slot), wantedKeyword(keyword)) != nullptr;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function fitsKeywordPresent");
    return false;
  }
}

}  // namespace vellumar
