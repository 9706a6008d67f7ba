#include "fits/image_layout.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "fits/cfitsio_file.h"
#include "fits/header_cards.h"
#include "fits/header_editing.h"
#include "fits/raw_file.h"

namespace vellumar {

namespace {

std::string fileName(const CalibrationState& state, int slot) {
  return "\"" + state.imageInfo[slot].fileName + "\"";
}

// The bytes of the kept header as stored: whole 2880-byte records.
unsigned long long headerBytes(const std::vector<std::string>& cards) {
  const unsigned long long records = (cards.size() + fitsCardsPerRecord - 1) / fitsCardsPerRecord;
  return records * fitsRecordBytes;
}

// Whether the keyword and value of a card are text (bytes 32 to 126), as
// cfitsio parses them where this program's reader reads a byte outside them
// as a blank. A quoted text may also hold bytes of 128 and above (the UTF-8
// that some programs write into names); a comment (after a "/" outside
// quotes) and commentary cards may hold any bytes.
bool isValueText(const std::string& card) {
  auto isText = [](char c) { return c >= 32 && c <= 126; };
  const std::string_view keyword = std::string_view(card).substr(0, 8);
  if (keyword == "COMMENT " || keyword == "HISTORY " || keyword == "        ") return true;
  bool quoted = false;
  for (size_t i = 0; i < card.size(); ++i) {
    const bool high = static_cast<unsigned char>(card[i]) >= 128;
    if (!isText(card[i]) && !(quoted && high)) return false;
    if (i < 10) continue;
    if (card[i] == '\'') quoted = !quoted;
    else if (card[i] == '/' && !quoted) return true;
  }
  return true;
}

// The whole number of a card written as FITS writes one ("= " in columns 9
// and 10, then blanks, a sign, digits, blanks and a comment), as cfitsio
// needs it; nothing for any other form.
std::optional<long long> strictWholeNumber(const std::string* card) {
  if (!card || card->size() < 11 || (*card)[8] != '=' || (*card)[9] != ' ' || !isValueText(*card))
    return std::nullopt;
  size_t i = 10;
  while (i < card->size() && (*card)[i] == ' ') ++i;
  const size_t start = i;
  if (i < card->size() && ((*card)[i] == '+' || (*card)[i] == '-')) ++i;
  const size_t digits = i;
  while (i < card->size() && (*card)[i] >= '0' && (*card)[i] <= '9') ++i;
  if (i == digits || i - digits > 18) return std::nullopt;
  const size_t end = i;
  while (i < card->size() && (*card)[i] == ' ') ++i;
  if (i < card->size() && (*card)[i] != '/') return std::nullopt;
  return std::stoll(card->substr(start, end - start));
}

// The header of part 2 as cfitsio would read it, looked at first. cfitsio
// takes the counts a part must give (NAXIS and its axis lengths; a table's
// PCOUNT, GCOUNT and TFIELDS) as whatever its memory held when one is
// missing or not written as a whole number, copies keywords and values into
// buffers of their own size, and divides by a tile-compressed image's
// (ZIMAGE = T) axis lengths, tile sizes and block sizes, which must then be
// at least 1.
// Raises OperationError ("Cannot read part 2 of "<path>": NAXIS2 (x) is no
// length of an axis", "... its NAXIS is no whole number", "... its header
// holds bytes that are no text", "... ZTILE2 (0) is no size of tiles").
// Nothing for a file that ends inside its first header. True when part 2
// is a tile-compressed image.
bool refuseWhatCfitsioCannotRead(const std::filesystem::path& path) {
  RawFileReader raw(path);
  std::vector<std::string> cards;
  if (!readHeaderRecords(raw, KeptCards::none, nullptr)) return false;
  // Without its END card too: cfitsio reads what there is.
  readHeaderRecords(raw, KeptCards::upToEnd, &cards);
  // Bytes after the first part that begin no extension are no part to cfitsio.
  if (!findCard(cards, "XTENSION")) return false;
  const std::string part = "Cannot read part 2 of \"" + path.string() + "\": ";
  if (!std::all_of(cards.begin(), cards.end(), isValueText))
    throw OperationError(part + "its header holds bytes that are no text");
  auto refuse = [&](const std::string& name, const std::string& card, const char* what) {
    throw OperationError(part + name + " (" + std::string(cardValueToken(card)) + ") is no " + what);
  };
  // A count cfitsio needs, written as a whole number, and once: cfitsio
  // may take either of two.
  auto requireCount = [&](const std::string& name) {
    const std::optional<long long> value = strictWholeNumber(findCard(cards, name));
    if (!value) throw OperationError(part + "its " + name + " is no whole number");
    if (std::count_if(cards.begin(), cards.end(), [&](const std::string& c) { return cardKeywordIs(c, name); }) > 1)
      throw OperationError(part + "its " + name + " is given more than once");
    return *value;
  };
  // cfitsio reads a fraction as its whole part.
  auto below1 = [&](const std::string& name) {
    const std::optional<double> value = cardNumber(cards, name);
    return value && *value < 1.0;
  };
  const long long naxis = requireCount("NAXIS");
  if (naxis < 0 || naxis > 999) throw OperationError(part + "its NAXIS is no whole number from 0 to 999");
  for (long long axis = 1; axis <= naxis; ++axis) {
    const std::string name = "NAXIS" + std::to_string(axis);
    const std::string* card = findCard(cards, name);
    if (card && (!cardInteger(cards, name) || *cardInteger(cards, name) < 0)) refuse(name, *card, "length of an axis");
    requireCount(name);
  }
  // Every extension's counts of parameters and groups, which size its data.
  for (const auto& [name, least] : {std::pair{"PCOUNT", 0LL}, std::pair{"GCOUNT", 1LL}}) {
    const std::string* card = findCard(cards, name);
    if (card && requireCount(name) < least) refuse(name, *card, least ? "count from 1" : "count");
  }
  // A table's counts, and its columns' texts, which cfitsio copies into
  // buffers of a card's length: a text value must be quoted.
  const std::optional<std::string> extension = cardString(cards, "XTENSION");
  if (extension && (*extension == "BINTABLE" || *extension == "TABLE")) {
    for (const char* name : {"PCOUNT", "GCOUNT", "TFIELDS"}) requireCount(name);
    for (const std::string& card : cards) {
      const std::string_view keyword = trimBlanks(std::string_view(card).substr(0, 8));
      const bool columnText = keyword.size() > 5 && std::isdigit(static_cast<unsigned char>(keyword[5])) &&
                              (keyword.starts_with("TTYPE") || keyword.starts_with("TFORM") ||
                               keyword.starts_with("TUNIT") || keyword.starts_with("TDISP"));
      if (columnText && !trimBlanks(std::string_view(card).substr(std::min<size_t>(card.size(), 10))).starts_with('\''))
        throw OperationError(part + "its " + std::string(keyword) + " is no quoted text");
    }
  }
  const std::string* zimage = findCard(cards, "ZIMAGE");
  if (!zimage || cardValueToken(*zimage) != "T") return false;
  const long long axes = requireCount("ZNAXIS");
  // cfitsio wants a row of the table for each tile (a tile size left out is
  // the image's width along the first axis, 1 along the others).
  long long tiles = 1;
  for (long long axis = 1; axis <= std::min(axes, 999LL); ++axis) {
    for (const char* keyword : {"ZNAXIS", "ZTILE"}) {
      const std::string name = keyword + std::to_string(axis);
      const std::string* card = findCard(cards, name);
      if (card && below1(name)) refuse(name, *card, keyword[1] == 'N' ? "length of an axis" : "size of tiles");
      // Every axis has a length; a tile size may be left to cfitsio.
      if (card || keyword[1] == 'N') requireCount(name);
    }
    const long long length = *strictWholeNumber(findCard(cards, "ZNAXIS" + std::to_string(axis)));
    const std::optional<long long> tile = strictWholeNumber(findCard(cards, "ZTILE" + std::to_string(axis)));
    const long long size = tile ? *tile : axis == 1 ? length : 1;
    const long long along = (length + size - 1) / size;
    tiles = along > (1LL << 40) / tiles ? 1LL << 40 : tiles * along;
  }
  const std::optional<long long> rows = strictWholeNumber(findCard(cards, "NAXIS2"));
  if (axes >= 1 && axes <= 999 && rows && *rows != tiles)
    throw OperationError(part + "its table has " + std::to_string(*rows) + " rows for the " + std::to_string(tiles) +
                         " tiles of its compressed image");
  // The compression's block size and bytes a pixel, which cfitsio divides by.
  for (int n = 1; n <= 999; ++n) {
    const std::optional<std::string> name = cardString(cards, "ZNAME" + std::to_string(n));
    if (!name) break;
    if (*name != "BLOCKSIZE" && *name != "BYTEPIX") continue;
    const std::string value = "ZVAL" + std::to_string(n);
    const std::optional<long long> size = strictWholeNumber(findCard(cards, value));
    if (!size || *size < 1) throw OperationError(part + "its " + value + " (" + *name + ") is no whole number from 1");
    requireCount(value);
  }
  // cfitsio takes a Rice image's block size from ZVAL1 whatever ZNAME1 says
  // (from ZVAL2 when the two look swapped: a block size below 16 and more
  // than 8 bytes a pixel), as a whole number, and divides by it.
  const std::optional<std::string> method = cardString(cards, "ZCMPTYPE");
  const std::optional<double> first = cardNumber(cards, "ZVAL1");
  if (method && (upperAscii(*method) == "RICE_1" || upperAscii(*method) == "RICE_ONE") && first) {
    const auto whole = [](double v) { return v > 1e9 ? 1000000000LL : v < -1e9 ? -1000000000LL : static_cast<long long>(v); };
    long long block = whole(*first);
    const std::optional<double> second = cardNumber(cards, "ZVAL2");
    if (block < 16 && second && whole(*second) > 8) block = whole(*second);
    if (block < 1) refuse("ZVAL1", *findCard(cards, "ZVAL1"), "Rice block size");
  }
  return true;
}

// The first extension, when it is an image: its header replaces the kept one,
// with the primary header's plate solution when it holds none of its own.
bool takeImageExtension(CalibrationState& state, int slot, ImageLayout& layout) {
  const std::filesystem::path path = state.imageInfo[slot].fileName;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size <= headerBytes(*state.fitsHeaders[slot])) return false;
  const bool compressed = refuseWhatCfitsioCannotRead(path);
  CfitsioFile file = CfitsioFile::openForReading(path);
  if (file.hduCount() < 2) {
    // A compressed image cfitsio cannot read is refused with its reason,
    // not taken for a file without pixels.
    if (compressed) file.moveTo(2);
    return false;
  }
  file.moveTo(2);
  if (!file.currentIsImage()) return false;
  layout.compressed = file.currentIsCompressed();
  state.fitsHeaders[slot] = withPrimaryPlateSolution(file.imageHeaderCards(), *state.fitsHeaders[slot]);
  layout.hdu = 2;
  return true;
}

}  // namespace

ImageForm readImageForm(CalibrationState& state, int slot, std::string& problem) {
  ImageLayout layout;
  layout.known = true;
  layout.hdu = 1;
  if (!state.fitsHeaders[slot]) state.fitsHeaders[slot].emplace();
  std::optional<long long> naxis = cardInteger(*state.fitsHeaders[slot], "NAXIS");
  if (naxis == 0 && takeImageExtension(state, slot, layout)) naxis = cardInteger(*state.fitsHeaders[slot], "NAXIS");
  const std::vector<std::string>& cards = *state.fitsHeaders[slot];
  layout.bitpix = static_cast<int32_t>(cardInteger(cards, "BITPIX").value_or(0));
  layout.bzero = cardNumber(cards, "BZERO").value_or(0.0);
  layout.bscale = cardNumber(cards, "BSCALE").value_or(1.0);
  layout.planes = 1;
  layout.plane = 1;

  ImageForm form = ImageForm::image;
  if (!naxis) {
    // No NAXIS that reads as a number: read as before, size unknown.
    state.imageLayouts[slot] = layout;
    return ImageForm::image;
  }
  const long long width = cardInteger(cards, "NAXIS1").value_or(0);
  const long long height = cardInteger(cards, "NAXIS2").value_or(0);
  const long long depth = *naxis >= 3 ? cardInteger(cards, "NAXIS3").value_or(0) : 1;
  if (*naxis == 0) {
    form = ImageForm::noPixels;
  } else if (*naxis >= 2 && (width <= 0 || height <= 0 || depth <= 0 || width > 2147483647 ||
                              height > 2147483647)) {
    // No pixels by its axes, or axes beyond the 32-bit range: read as
    // before (the size queries report it), size unknown.
    layout.width = layout.height = 0;
    state.imageLayouts[slot] = layout;
    return ImageForm::image;
  } else if (*naxis == 1) {
    problem = "The file " + fileName(state, slot) + " holds a row of " + std::to_string(width) +
              " values (NAXIS = 1), not an image.";
    form = ImageForm::unusable;
  } else if (*naxis > 3) {
    problem = "The file " + fileName(state, slot) + " has " + std::to_string(*naxis) +
              " axes (NAXIS = " + std::to_string(*naxis) +
              "); Vellumar reads images of 2 axes and colour images of 3 planes.";
    form = ImageForm::unusable;
  } else if (depth == 3) {
    form = ImageForm::colourImage;
    layout.planes = 3;
  } else if (depth != 1) {
    problem = "The file " + fileName(state, slot) + " holds " + std::to_string(depth) + " image planes (NAXIS3 = " +
              std::to_string(depth) + "); a colour image has 3: red, green and blue.";
    form = ImageForm::unusable;
  }
  if (form == ImageForm::image || form == ImageForm::colourImage) {
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
  } else {
    layout = ImageLayout{};
    layout.known = true;
  }
  state.imageLayouts[slot] = layout;
  return form;
}

bool readAsStored(const CalibrationState& state, int slot, int formatCode) {
  const ImageLayout& layout = state.imageLayouts[slot];
  if (!layout.known) return true;
  if (layout.hdu != 1 || layout.planes != 1 || layout.compressed) return false;
  switch (formatCode) {
    case formatUnsigned16:
      return layout.bscale == 1.0 && (layout.bzero == 32768.0 || layout.bzero == 32767.0);
    case formatSigned16:
    case formatInteger32:
    case formatFloat32:
      return layout.bscale == 1.0 && layout.bzero == 0.0;
    default:
      return false;
  }
}

std::string sizeText(const ImageLayout& layout) {
  return std::to_string(layout.width) + " x " + std::to_string(layout.height);
}

}  // namespace vellumar
