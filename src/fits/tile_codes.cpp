#include "fits/tile_codes.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vellumar {

namespace {

// The widths of a Rice code for values of 1, 2 or 4 bytes: the bits of a
// block's code, the code of a block of values stored directly, and the bits
// of such a value.
struct RiceWidths {
  int codeBits;
  int direct;
  int valueBits;
};

RiceWidths riceWidths(int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return {3, 6, 8};
    case 2: return {4, 14, 16};
    default: return {5, 25, 32};
  }
}

std::string pixelsText(size_t pixels) { return std::to_string(pixels) + " pixels"; }

}  // namespace

// The decoder keeps a bit buffer `b` holding `nbits` unread bits and takes
// one byte at a time; it looks at its input only at the end of each block,
// so any byte it would take beyond the code is a read outside the tile's
// bytes.
namespace {

// What a walk through a Rice code hands on: nothing for the check alone;
// for a decode, the values (riceDecode).
struct NoValues {
  void first(uint32_t) {}
  void same(size_t) {}
  void difference(uint32_t) {}
};

// The values as cfitsio's decoder makes them: each mapped difference
// undone and added to the last value, wrapped to the values' bits.
struct RiceValues {
  int32_t* out;
  int bits;
  uint32_t last = 0;
  size_t at = 0;
  uint32_t wrap(uint32_t v) const { return bits == 32 ? v : v & ((1u << bits) - 1); }
  int32_t value() const {
    // Bytes are unsigned, 16 and 32-bit values signed, as the tile holds them.
    if (bits == 8) return static_cast<int32_t>(last);
    if (bits == 16) return static_cast<int16_t>(last);
    return static_cast<int32_t>(last);
  }
  void first(uint32_t v) { last = wrap(v); }
  void same(size_t n) {
    const int32_t v = value();
    for (size_t k = 0; k < n; ++k) out[at++] = v;
  }
  void difference(uint32_t d) {
    d = (d & 1) == 0 ? d >> 1 : ~(d >> 1);
    last = wrap(d + last);
    out[at++] = value();
  }
};

template <class Sink>
std::optional<std::string> walkRice(const unsigned char* code, size_t bytes, size_t pixels, int blockSize,
                                    int bytesPerPixel, Sink& sink) {
  const RiceWidths widths = riceWidths(bytesPerPixel);
  const size_t firstValue = static_cast<size_t>(widths.valueBits / 8);
  const std::string endsEarly = "its Rice code ends before its " + pixelsText(pixels) + " do";
  if (bytes < firstValue || blockSize < 1) return endsEarly;
  uint32_t firstBits = 0;
  for (size_t k = 0; k < firstValue; ++k) firstBits = (firstBits << 8) | code[k];
  sink.first(firstBits);
  size_t at = firstValue;  // the first value is stored as it is
  bool past = false;
  auto next = [&]() -> uint32_t {
    if (at >= bytes) {
      past = true;
      return 0;
    }
    return code[at++];
  };
  uint32_t b = next();
  int64_t nbits = 8;
  for (size_t i = 0; i < pixels && !past;) {
    nbits -= widths.codeBits;
    while (nbits < 0) {
      b = (b << 8) | next();
      nbits += 8;
    }
    const int split = static_cast<int>(b >> nbits) - 1;
    b &= (1u << nbits) - 1;
    const size_t end = std::min(pixels, i + static_cast<size_t>(blockSize));
    if (split > widths.direct) return "its Rice code holds a block code that no Rice coder writes";
    if (split < 0) {
      sink.same(end - i);
      i = end;  // every difference of the block is 0
    } else if (split == widths.direct) {
      for (; i < end && !past; ++i) {
        int k = widths.valueBits - static_cast<int>(nbits);
        uint64_t difference = uint64_t{b} << k;
        for (k -= 8; k >= 0; k -= 8) {
          b = next();
          difference |= uint64_t{b} << k;
        }
        if (nbits > 0) {
          b = next();
          difference |= b >> (-k);
          b &= (1u << nbits) - 1;
        } else {
          b = 0;
        }
        sink.difference(static_cast<uint32_t>(difference));
      }
    } else {
      for (; i < end && !past; ++i) {
        while (b == 0 && !past) {  // leading zeros, a byte at a time
          nbits += 8;
          b = next();
        }
        if (past) break;
        const int64_t before = nbits;
        nbits = std::bit_width(b) - 1;
        const uint64_t zeros = static_cast<uint64_t>(before - nbits - 1);
        b ^= 1u << nbits;
        nbits -= split;
        while (nbits < 0) {
          b = (b << 8) | next();
          nbits += 8;
        }
        sink.difference(static_cast<uint32_t>((zeros << split) | (b >> nbits)));
        b &= (1u << nbits) - 1;
      }
    }
  }
  if (past) return endsEarly;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> riceCodeProblem(const unsigned char* code, size_t bytes, size_t pixels, int blockSize,
                                           int bytesPerPixel) {
  NoValues none;
  return walkRice(code, bytes, pixels, blockSize, bytesPerPixel, none);
}

std::optional<std::string> riceDecode(const unsigned char* code, size_t bytes, size_t pixels, int blockSize,
                                      int bytesPerPixel, int32_t* out) {
  RiceValues values{out, riceWidths(bytesPerPixel).valueBits};
  return walkRice(code, bytes, pixels, blockSize, bytesPerPixel, values);
}

// The list begins with a header: in the old form of three words, the third
// gives the list's length in words (the header included); in the new form
// the third is negative and the length's low and high 15 bits follow, the
// second giving the header's length. Then each word is an instruction of 4
// bits and a number of 12: runs of zeros or of the current value advance
// through the pixels, one instruction takes the next word too. The decoder
// stops at the tile's last pixel; a list that ends before it leaves the
// rest at 0.
std::optional<std::string> plioCodeProblem(const short* words, size_t count, size_t pixels) {
  const std::string shorter = "its PLIO line list is shorter than it says";
  if (count < 3) return shorter;
  long length = 0, first = 4;  // words numbered from 1
  if (words[2] > 0) {
    length = words[2];
  } else {
    if (count < 5) return shorter;
    length = static_cast<long>(words[4]) * 32768 + words[3];
    first = static_cast<long>(words[1]) + 1;
  }
  if (length <= 0) return "its PLIO line list gives no length";
  if (first < 1) return "its PLIO line list begins before its first word";
  long long x = 1;  // the next pixel, from 1
  const long long last = static_cast<long long>(pixels);
  bool skip = false;
  for (long word = first; word <= length; ++word) {
    if (skip) {
      skip = false;
      continue;
    }
    if (static_cast<size_t>(word) > count) return shorter;
    const int value = words[word - 1];
    const int instruction = value / 4096;
    const int number = value & 4095;
    switch (instruction) {
      case 0:
      case 4:
      case 5: x += number; break;  // a run of zeros or of the value
      case 1:                       // a new value: its high bits in the next word
        if (static_cast<size_t>(word) + 1 > count) return shorter;
        skip = true;
        break;
      case 6:
      case 7: x += 1; break;  // one pixel of the value changed by the number
      default: break;
    }
    if (x > last) return std::nullopt;
  }
  return "its PLIO line list ends before its " + pixelsText(pixels) + " do";
}

std::optional<std::string> gzipCodeProblem(const unsigned char* code, size_t bytes, const std::vector<size_t>& sizes) {
  const size_t largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return "its gzip data cannot be read (zlib could not start)";
  stream.next_in = const_cast<unsigned char*>(code);
  stream.avail_in = static_cast<uInt>(std::min<size_t>(bytes, UINT32_MAX));
  unsigned char scratch[16384];
  std::optional<std::string> problem;
  for (;;) {
    stream.next_out = scratch;
    stream.avail_out = sizeof scratch;
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (stream.total_out > largest) {
      problem = "its gzip data give more than the " + std::to_string(largest) + " bytes of the tile";
      break;
    }
    if (result == Z_STREAM_END) break;
    const bool stuck = stream.avail_out != 0 || result == Z_BUF_ERROR;
    if ((result == Z_OK || result == Z_BUF_ERROR) && !(stuck && stream.avail_in == 0)) continue;
    problem = result == Z_OK || result == Z_BUF_ERROR
                  ? "its gzip data end before their stream does"
                  : "its gzip data are damaged (" + std::string(stream.msg ? stream.msg : "zlib error") + ")";
    break;
  }
  const size_t total = stream.total_out;
  inflateEnd(&stream);
  if (problem) return problem;
  if (std::find(sizes.begin(), sizes.end(), total) == sizes.end())
    return "its gzip data give " + std::to_string(total) + " bytes where the tile holds " +
           std::to_string(sizes.empty() ? 0 : sizes.front());
  return std::nullopt;
}

}  // namespace vellumar
