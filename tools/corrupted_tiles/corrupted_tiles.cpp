#include "corrupted_tiles/corrupted_tiles.h"

#include <fitsio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vellumar::corrupted {

namespace {

void check(int status, const std::string& what) {
  if (status == 0) return;
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  throw std::runtime_error(what + ": " + text);
}

struct Closer {
  fitsfile* file = nullptr;
  ~Closer() {
    int ignored = 0;
    if (file) fits_close_file(file, &ignored);
  }
};

// A small generator of its own: the same numbers from the same seed with
// any standard library.
class Draw {
 public:
  explicit Draw(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // 0 .. n - 1 (n > 0).
  uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }

 private:
  uint64_t state_;
};

// Where the parts of a compressed file's second HDU lie.
struct Layout {
  long long headerStart = 0, dataStart = 0;
  long long rowBytes = 0, rows = 0, heapStart = 0, heapBytes = 0;
  long long descriptorAt = 0;  // within a row, of the COMPRESSED_DATA column
  int descriptorBytes = 8;     // 8 for 'P' columns, 16 for 'Q'
  int elementBytes = 1;
};

Layout layoutOf(const std::filesystem::path& base) {
  Closer fits;
  int status = 0, type = 0;
  fits_open_diskfile(&fits.file, base.c_str(), READONLY, &status);
  fits_movabs_hdu(fits.file, 2, &type, &status);
  LONGLONG head = 0, data = 0, end = 0;
  fits_get_hduaddrll(fits.file, &head, &data, &end, &status);
  check(status, "Cannot read " + base.string());
  const FITSfile& f = *fits.file->Fptr;
  Layout l;
  l.headerStart = head;
  l.dataStart = data;
  l.rowBytes = f.rowlength;
  l.rows = f.numrows;
  l.heapStart = f.heapstart;
  l.heapBytes = f.heapsize;
  l.descriptorAt = f.tableptr[0].tbcol;
  l.descriptorBytes = std::strchr(f.tableptr[0].tform, 'Q') ? 16 : 8;
  l.elementBytes = std::strchr(f.tableptr[0].tform, 'I') ? 2 : 1;
  return l;
}

long long bigEndian(const std::string& bytes, long long at, int width) {
  unsigned long long v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(at + i)]);
  return width == 4 ? static_cast<int32_t>(v) : static_cast<long long>(v);
}

void putBigEndian(std::string& bytes, long long at, int width, long long value) {
  for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[static_cast<size_t>(at + i)] = static_cast<char>(value & 0xFF);
}

// The byte count and heap offset of tile row `row` (from 0).
struct Descriptor {
  long long at, count, offset;
};

Descriptor descriptorOf(const std::string& bytes, const Layout& l, long long row) {
  const long long at = l.dataStart + row * l.rowBytes + l.descriptorAt;
  const int half = l.descriptorBytes / 2;
  return {at, bigEndian(bytes, at, half), bigEndian(bytes, at + half, half)};
}

// A header card of the second HDU, by keyword; -1 when absent.
long long cardAt(const std::string& bytes, const Layout& l, const std::string& keyword) {
  std::string key = keyword;
  key.resize(8, ' ');
  for (long long at = l.headerStart; at + 80 <= l.dataStart; at += 80)
    if (bytes.compare(static_cast<size_t>(at), 8, key) == 0) return at;
  return -1;
}

void setCardValue(std::string& bytes, long long at, const std::string& value) {
  std::string field = value.size() >= 20 || value[0] == '\'' ? value : std::string(20 - value.size(), ' ') + value;
  field.resize(70, ' ');
  bytes.replace(static_cast<size_t>(at + 10), 70, field);
}

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<BaseForm> formsFor(int bitpix) {
  std::vector<BaseForm> forms = {{"rice", RICE_1},   {"rice_tiles", RICE_1, false, 100, 8},
                                 {"gzip1", GZIP_1},  {"gzip2", GZIP_2},
                                 {"hcompress", HCOMPRESS_1}};
  if (bitpix > 0) forms.push_back({"plio", PLIO_1});
  if (bitpix < 0) {
    forms.push_back({"gzip1_lossless", GZIP_1, true});
    forms.push_back({"gzip2_lossless", GZIP_2, true});
  }
  return forms;
}

void compressImage(const std::filesystem::path& source, const std::filesystem::path& target, const BaseForm& form,
                   Checksums checksums) {
  Closer in, image, out;
  void* memory = nullptr;
  size_t size = 0;
  int status = 0;
  fits_open_diskfile(&in.file, source.c_str(), READONLY, &status);
  // The image in memory first, where its checksum can be written.
  fits_create_memfile(&image.file, &memory, &size, 2880, std::realloc, &status);
  fits_copy_hdu(in.file, image.file, 0, &status);
  if (checksums != Checksums::none) fits_write_chksum(image.file, &status);
  check(status, "Cannot read " + source.string());
  std::filesystem::remove(target);
  fits_create_diskfile(&out.file, target.c_str(), &status);
  fits_set_compression_type(out.file, form.compression, &status);
  if (form.tileWidth > 0) {
    long tile[2] = {form.tileWidth, form.tileHeight};
    fits_set_tile_dim(out.file, 2, tile, &status);
  }
  fits_set_quantize_level(out.file, form.lossless ? 0.0f : 4.0f, &status);
  // A fixed dithering seed (cfitsio would take one from the clock): the same
  // file on every run.
  fits_set_dither_seed(out.file, 1, &status);
  fits_img_compress(image.file, out.file, &status);
  if (checksums == Checksums::both) fits_write_chksum(out.file, &status);
  fits_close_file(out.file, &status);
  out.file = nullptr;
  fits_close_file(image.file, &status);
  image.file = nullptr;
  std::free(memory);
  check(status, "Cannot write " + target.string());
}

std::string withDescriptor(const std::filesystem::path& base, long long row, long long count, long long offset) {
  const Layout l = layoutOf(base);
  std::string bytes = readAll(base);
  const Descriptor d = descriptorOf(bytes, l, row - 1);
  const int half = l.descriptorBytes / 2;
  if (count >= 0) putBigEndian(bytes, d.at, half, count);
  if (offset >= 0) putBigEndian(bytes, d.at + half, half, offset);
  return bytes;
}

std::string withCodeBytes(const std::filesystem::path& base, long long row, long long at, const std::string& code) {
  const Layout l = layoutOf(base);
  std::string bytes = readAll(base);
  const Descriptor d = descriptorOf(bytes, l, row - 1);
  bytes.replace(static_cast<size_t>(l.dataStart + l.heapStart + d.offset + at), code.size(), code);
  return bytes;
}

const std::vector<std::string>& damageKinds() {
  static const std::vector<std::string> kinds = {"heap-bytes", "heap-run", "code-cut",    "count", "offset",
                                                 "swap",       "truncate", "table-bytes", "header"};
  return kinds;
}

std::string damagedCopy(const std::filesystem::path& base, uint64_t seed, uint64_t index, Damage& damage,
                        const std::string& kind) {
  const Layout l = layoutOf(base);
  std::string bytes = readAll(base);
  Draw draw(seed * 1000003ull + index);
  // The heavier kinds twice as likely: the tiles' codes and their descriptors.
  static const int weights[] = {3, 2, 2, 2, 2, 1, 1, 1, 2};
  std::string chosen = kind;
  if (chosen.empty()) {
    uint64_t pick = draw.below(16);
    for (size_t k = 0; k < damageKinds().size(); ++k) {
      if (pick < static_cast<uint64_t>(weights[k])) {
        chosen = damageKinds()[k];
        break;
      }
      pick -= static_cast<uint64_t>(weights[k]);
    }
  }
  damage.kind = chosen;
  const long long heap = l.dataStart + l.heapStart;
  // A tile with data (every tile has some in the files compressImage writes).
  const long long row = static_cast<long long>(draw.below(static_cast<uint64_t>(l.rows)));
  Descriptor d = descriptorOf(bytes, l, row);
  const long long codeBytes = std::max(1LL, d.count * l.elementBytes);
  const int half = l.descriptorBytes / 2;
  std::ostringstream detail;
  detail << "tile " << row + 1;
  if (chosen == "heap-bytes") {
    const int n = 1 + static_cast<int>(draw.below(16));
    for (int i = 0; i < n; ++i) {
      const long long at = heap + d.offset + static_cast<long long>(draw.below(static_cast<uint64_t>(codeBytes)));
      bytes[static_cast<size_t>(at)] = static_cast<char>(draw.below(256));
    }
    detail << ": " << n << " bytes of its code";
  } else if (chosen == "heap-run") {
    const long long length = std::min<long long>(codeBytes, 1 + static_cast<long long>(draw.below(64)));
    const long long at = heap + d.offset + static_cast<long long>(draw.below(static_cast<uint64_t>(codeBytes - length + 1)));
    const char fill = draw.below(2) ? '\xFF' : '\0';
    bytes.replace(static_cast<size_t>(at), static_cast<size_t>(length), static_cast<size_t>(length), fill);
    detail << ": " << length << " bytes of its code set to " << (fill ? "0xFF" : "0");
  } else if (chosen == "code-cut") {
    const long long cut = 1 + static_cast<long long>(draw.below(static_cast<uint64_t>(std::min(d.count, 16LL))));
    putBigEndian(bytes, d.at, half, d.count - cut);
    detail << ": count " << d.count << " -> " << d.count - cut;
  } else if (chosen == "count" || chosen == "offset") {
    const long long old = chosen == "count" ? d.count : d.offset;
    const long long choices[] = {0, 1, 2, 3, old / 2, old + 1, old - 1, old * 2, l.heapBytes, l.heapBytes - 1,
                                 0x7FFFFFFF, -1, static_cast<long long>(draw.below(1ull << 31))};
    const long long value = choices[draw.below(std::size(choices))];
    putBigEndian(bytes, d.at + (chosen == "count" ? 0 : half), half, value);
    detail << ": " << chosen << " " << old << " -> " << value;
  } else if (chosen == "swap") {
    long long other = static_cast<long long>(draw.below(static_cast<uint64_t>(l.rows)));
    if (other == row) other = (row + 1) % l.rows;
    const Descriptor e = descriptorOf(bytes, l, other);
    const std::string mine = bytes.substr(static_cast<size_t>(d.at), static_cast<size_t>(l.descriptorBytes));
    bytes.replace(static_cast<size_t>(d.at), static_cast<size_t>(l.descriptorBytes),
                  bytes.substr(static_cast<size_t>(e.at), static_cast<size_t>(l.descriptorBytes)));
    bytes.replace(static_cast<size_t>(e.at), static_cast<size_t>(l.descriptorBytes), mine);
    detail << " and tile " << other + 1 << " swapped";
  } else if (chosen == "truncate") {
    const long long end = l.dataStart + static_cast<long long>(draw.below(static_cast<uint64_t>(
                                            static_cast<long long>(bytes.size()) - l.dataStart)));
    bytes.resize(static_cast<size_t>(end));
    detail.str("");
    detail << "cut at byte " << end << " of the file";
  } else if (chosen == "table-bytes") {
    const int n = 1 + static_cast<int>(draw.below(4));
    for (int i = 0; i < n; ++i) {
      const long long at = l.dataStart + static_cast<long long>(draw.below(static_cast<uint64_t>(l.rows * l.rowBytes)));
      bytes[static_cast<size_t>(at)] = static_cast<char>(draw.below(256));
    }
    detail.str("");
    detail << n << " bytes of the table";
  } else {  // header
    static const char* keywords[] = {"ZTILE1", "ZTILE2", "ZVAL1", "ZVAL2", "NAXIS2", "PCOUNT", "ZCMPTYPE"};
    std::string keyword = keywords[draw.below(std::size(keywords))];
    long long at = cardAt(bytes, l, keyword);
    if (at < 0) at = cardAt(bytes, l, keyword = "ZTILE1");
    detail.str("");
    if (keyword == "ZCMPTYPE") {
      static const char* names[] = {"'RICE_1  '", "'GZIP_1  '", "'GZIP_2  '", "'PLIO_1  '", "'HCOMPRESS_1'"};
      // Another compression than the file's own.
      size_t k = draw.below(std::size(names));
      for (size_t tries = 0; tries < std::size(names) && bytes.compare(static_cast<size_t>(at + 10),
                                                                        std::strlen(names[k]), names[k]) == 0;
           ++tries)
        k = (k + 1) % std::size(names);
      const std::string name = names[k];
      setCardValue(bytes, at, name);
      detail << "ZCMPTYPE = " << name;
    } else {
      const long long old = std::atoll(bytes.substr(static_cast<size_t>(at + 10), 20).c_str());
      const long long choices[] = {1, 2, old + 1, old - 1, old * 2, old / 2 + 1, 64, 4096};
      long long value = std::max(1LL, choices[draw.below(std::size(choices))]);
      if (value == old) value = old + 1;
      setCardValue(bytes, at, std::to_string(value));
      detail << keyword << " " << old << " -> " << value;
    }
  }
  damage.detail = detail.str();
  return bytes;
}

}  // namespace vellumar::corrupted
