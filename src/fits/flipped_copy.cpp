/*
 * Copies an image with the rows of each plane in reverse order, working on raw bytes: pixel values
 * are not decoded, so byte order and BITPIX stay as they are. The header gives the array's size,
 * the whole array is read into memory, and only then is the copy begun. Anything after the primary
 * array in the source is not copied.
 */
#include "fits/flipped_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file_replace.h"
#include "core/number_text.h"
#include "fits/header_cards.h"
#include "fits/raw_file.h"

namespace vellumar {

namespace {

std::optional<int64_t> keywordInteger(const std::vector<std::string>& cards, std::string_view keyword) {
  std::string upper = upperAscii(keyword);
  for (const std::string& card : cards) {
    if (!cardKeywordIs(card, upper)) continue;
    std::optional<double> value = parseDecimal(cardValueToken(card));
    // The first matching card decides, and its value must be whole: 16.0 gives 16, while 16.5
    // counts as missing.
    if (!value || *value != static_cast<double>(static_cast<int64_t>(*value))) return std::nullopt;
    return static_cast<int64_t>(*value);
  }
  return std::nullopt;
}

[[noreturn]] void refuse(const std::filesystem::path& source, const std::string& why) {
  throw OperationError("Cannot flip \"" + source.string() + "\": " + why);
}

}  // namespace

void writeRowFlippedCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
  RawFileReader file(source);
  std::vector<std::string> cards;
  if (!readHeaderRecords(file, KeptCards::wholeRecords, &cards)) refuse(source, "its header has no END card");

  const std::optional<int64_t> bitpix = keywordInteger(cards, "BITPIX");
  const std::optional<int64_t> naxis = keywordInteger(cards, "NAXIS");
  if (!bitpix ||
      (*bitpix != 8 && *bitpix != 16 && *bitpix != 32 && *bitpix != 64 && *bitpix != -32 && *bitpix != -64))
    refuse(source, "BITPIX is missing or not a FITS value");
  if (!naxis || *naxis < 2 || *naxis > 999) refuse(source, "it holds no image of two or more axes");
  std::vector<int64_t> axes;
  for (int64_t i = 1; i <= *naxis; ++i) {
    std::optional<int64_t> length = keywordInteger(cards, "NAXIS" + std::to_string(i));
    if (!length || *length < 1 || *length > (int64_t{1} << 31))
      refuse(source, "NAXIS" + std::to_string(i) + " is missing or not a length");
    axes.push_back(*length);
  }
  // For example, 1024 pixels at BITPIX -32 make rows of 1024 * 4 = 4096 bytes.
  const uint64_t rowBytes = static_cast<uint64_t>(axes[0]) * static_cast<uint64_t>(std::abs(*bitpix) / 8);
  const uint64_t rows = static_cast<uint64_t>(axes[1]);
  uint64_t planes = 1;
  // Axes beyond the second multiply into a count of planes; with NAXIS 2 the loop does not run and
  // one plane remains.
  for (size_t i = 2; i < axes.size(); ++i) planes *= static_cast<uint64_t>(axes[i]);
  const uint64_t dataBytes = rowBytes * rows * planes;
  // Tested before the allocation, so the buffer is never larger than the file. The size includes
  // the header, so a slightly short file passes here and is caught by the read below.
  if (dataBytes > file.size()) refuse(source, "the file is shorter than its image");

  std::vector<unsigned char> data(static_cast<size_t>(dataBytes));
  if (file.read(data.data(), data.size()) < data.size()) refuse(source, "the file is shorter than its image");

  // Written afresh and renamed into place: a link planted at the copy's name
  // is replaced, never written through.
  FreshFile copy(target);
  for (const std::string& card : cards) copy.write(card.data(), card.size());
  for (uint64_t plane = 0; plane < planes; ++plane) {
    const unsigned char* first = data.data() + plane * rowBytes * rows;
    // The test comes before the decrement, so three rows are written as 2, 1, 0 and the unsigned
    // counter is not used after it wraps.
    for (uint64_t r = rows; r-- > 0;) copy.write(first + r * rowBytes, static_cast<size_t>(rowBytes));
  }
  // 100 x 100 pixels of 16 bits are 20000 bytes, 2720 past a record end, so 160 zeros follow; an
  // exact fit gets none.
  const size_t partial = static_cast<size_t>(dataBytes % fitsRecordBytes);
  if (partial != 0) {
    std::vector<unsigned char> zeros(fitsRecordBytes - partial, 0);
    copy.write(zeros.data(), zeros.size());
  }
  copy.commit();
}

}  // namespace vellumar
