// The HCOMPRESS check of tile_codes.h. An HCOMPRESS tile is a header (a
// code, the tile's size, a scale, the sum of its pixels and the number of
// bit planes in each of three kinds of quadrant) and then, for each of the
// four quadrants of the H-transform, its bit planes from the top, each
// either written directly (4 pixels a nybble) or coded as a quadtree of
// Huffman codes; a closing nybble of 0; and one sign bit for each pixel
// that is not 0. How far cfitsio reads depends on the codes it has read,
// so the check follows the quadtrees as the decoder builds them, keeping
// only which pixels have a bit set.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fits/tile_codes.h"

namespace vellumar {

namespace {

constexpr size_t headerBytes = 2 + 4 + 4 + 4 + 8 + 3;

// cfitsio's bit input: a byte taken whenever the buffer holds too few
// bits; a byte taken beyond the code marks it as too short.
class BitInput {
 public:
  BitInput(const unsigned char* code, size_t bytes, size_t at) : code_(code), bytes_(bytes), at_(at) {}
  bool past() const { return past_; }
  void restart() { bitsToGo_ = 0; }

  int bit() {
    if (bitsToGo_ == 0) {
      buffer_ = take();
      bitsToGo_ = 8;
    }
    --bitsToGo_;
    return static_cast<int>((buffer_ >> bitsToGo_) & 1);
  }
  // n bits, n at most 8.
  int bits(int n) {
    if (bitsToGo_ < n) {
      buffer_ = (buffer_ << 8) | take();
      bitsToGo_ += 8;
    }
    bitsToGo_ -= n;
    return static_cast<int>((buffer_ >> bitsToGo_) & ((1u << n) - 1));
  }
  // n nybbles of a bit plane written directly, read as cfitsio reads them:
  // two to a byte, a byte still whole in the buffer taken again.
  void nybbles(size_t n, unsigned char* out) {
    if (n == 1) {
      out[0] = static_cast<unsigned char>(bits(4));
      return;
    }
    if (bitsToGo_ == 8) {
      if (at_ > 0) --at_;
      bitsToGo_ = 0;
    }
    const int high = bitsToGo_ + 4, low = bitsToGo_;
    for (size_t i = 0; i < n / 2; ++i) {
      buffer_ = (buffer_ << 8) | take();
      out[2 * i] = static_cast<unsigned char>((buffer_ >> high) & 15);
      out[2 * i + 1] = static_cast<unsigned char>((buffer_ >> low) & 15);
    }
    if (n % 2 != 0) out[n - 1] = static_cast<unsigned char>(bits(4));
  }
  // One 4-bit quadtree value in the fixed Huffman code.
  int huffman() {
    int c = bits(3);
    if (c < 4) return 1 << c;
    c = bit() | (c << 1);
    switch (c) {
      case 8: return 3;
      case 9: return 5;
      case 10: return 10;
      case 11: return 12;
      case 12: return 15;
      default: break;
    }
    c = bit() | (c << 1);
    switch (c) {
      case 26: return 6;
      case 27: return 7;
      case 28: return 9;
      case 29: return 11;
      case 30: return 13;
      default: break;
    }
    c = bit() | (c << 1);
    return c == 62 ? 0 : 14;
  }

 private:
  uint32_t take() {
    if (at_ >= bytes_) {
      past_ = true;
      return 0;
    }
    return code_[at_++];
  }
  const unsigned char* code_;
  size_t bytes_;
  size_t at_;
  uint32_t buffer_ = 0;
  int bitsToGo_ = 0;
  bool past_ = false;
};

int32_t bigEndian32(const unsigned char* p) {
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
}

// Which pixels of the tile have a bit set, as the bit planes are inserted.
class SetPixels {
 public:
  SetPixels(size_t count) : set_(count, 0) {}
  // Marks the pixels of the 2 x 2 blocks that the 4-bit values of `codes`
  // (one per block of an nx x ny quadrant at `base`, rows of `row` pixels)
  // stand for; false when one would lie outside the tile.
  bool insert(const std::vector<unsigned char>& codes, long base, long nx, long ny, long row) {
    auto mark = [&](long at) {
      if (at < 0 || static_cast<size_t>(at) >= set_.size()) return false;
      set_[static_cast<size_t>(at)] = 1;
      return true;
    };
    // The bits of a value, from the top: the block's first pixel, the one
    // after it, the pixel below the first, the one below the second; a
    // block at an odd edge has no pixels beyond it.
    size_t k = 0;
    bool inside = true;
    for (long i = 0; i < nx; i += 2) {
      const bool below = i + 1 < nx;
      for (long j = 0, at = base + row * i; j < ny; j += 2, at += 2) {
        if (k >= codes.size()) return false;
        const int v = codes[k++];
        const bool after = j + 1 < ny;
        if (v & 8) inside &= mark(at);
        if ((v & 4) && after) inside &= mark(at + 1);
        if ((v & 2) && below) inside &= mark(at + row);
        if ((v & 1) && below && after) inside &= mark(at + row + 1);
      }
    }
    return inside;
  }
  size_t count() const {
    size_t n = 0;
    for (unsigned char s : set_) n += s;
    return n;
  }

 private:
  std::vector<unsigned char> set_;
};

// One quadtree expansion in place: each 4-bit value of the (nx+1)/2 x
// (ny+1)/2 array becomes its 2 x 2 block of bits in the nx x ny array, then
// every block that is not 0 takes its next Huffman value.
bool expand(BitInput& in, std::vector<unsigned char>& b, long nx, long ny) {
  const long nx2 = (nx + 1) / 2, ny2 = (ny + 1) / 2;
  if (nx * ny > static_cast<long>(b.size()) || nx2 * ny2 > static_cast<long>(b.size())) return false;
  long k = ny2 * (nx2 - 1) + ny2 - 1;
  for (long i = nx2 - 1; i >= 0; --i)
    for (long j = ny2 - 1, at = 2 * (ny * i + ny2 - 1); j >= 0; --j, at -= 2) {
      if (at < 0 || at >= static_cast<long>(b.size())) return false;
      b[static_cast<size_t>(at)] = b[static_cast<size_t>(k--)];
    }
  auto at = [&](long index) -> unsigned char& { return b[static_cast<size_t>(index)]; };
  long i = 0;
  for (; i < nx - 1; i += 2) {
    long s00 = ny * i, s10 = s00 + ny, j = 0;
    for (; j < ny - 1; j += 2, s00 += 2, s10 += 2) {
      const unsigned char v = at(s00);
      at(s10 + 1) = v & 1;
      at(s10) = (v >> 1) & 1;
      at(s00 + 1) = (v >> 2) & 1;
      at(s00) = (v >> 3) & 1;
    }
    if (j < ny) {
      at(s10) = (at(s00) >> 1) & 1;
      at(s00) = (at(s00) >> 3) & 1;
    }
  }
  if (i < nx) {
    long s00 = ny * i, j = 0;
    for (; j < ny - 1; j += 2, s00 += 2) {
      at(s00 + 1) = (at(s00) >> 2) & 1;
      at(s00) = (at(s00) >> 3) & 1;
    }
    if (j < ny) at(s00) = (at(s00) >> 3) & 1;
  }
  for (long n = nx * ny - 1; n >= 0; --n)
    if (at(n) != 0) at(n) = static_cast<unsigned char>(in.huffman());
  return true;
}

// The bit planes of one quadrant (nqx x nqy pixels at `base`).
std::optional<std::string> quadrant(BitInput& in, SetPixels& pixels, long base, long row, long nqx, long nqy,
                                    int planes) {
  const std::string damaged = "its HCOMPRESS data are damaged";
  const long nqmax = std::max(nqx, nqy);
  int log2n = 0;
  if (nqmax > 0) {
    log2n = static_cast<int>(std::log(static_cast<double>(static_cast<float>(nqmax))) / std::log(2.0) + 0.5);
    if (nqmax > (1L << log2n)) ++log2n;
  }
  std::vector<unsigned char> scratch(static_cast<size_t>(((nqx + 1) / 2) * ((nqy + 1) / 2)));
  for (int bit = planes - 1; bit >= 0; --bit) {
    const int form = in.bits(4);
    if (form == 0) {
      in.nybbles(scratch.size(), scratch.data());
    } else if (form != 0xf) {
      return damaged + " (a bit plane of an unknown form)";
    } else {
      if (scratch.empty()) return damaged + " (a coded bit plane of an empty quadrant)";
      scratch[0] = static_cast<unsigned char>(in.huffman());
      long nx = 1, ny = 1, nfx = nqx, nfy = nqy, c = 1L << log2n;
      for (int k = 1; k < log2n; ++k) {
        c >>= 1;
        nx <<= 1;
        ny <<= 1;
        if (nfx <= c) --nx; else nfx -= c;
        if (nfy <= c) --ny; else nfy -= c;
        if (!expand(in, scratch, nx, ny)) return damaged + " (a quadtree larger than its quadrant)";
        if (in.past()) return std::nullopt;
      }
    }
    if (in.past()) return std::nullopt;
    if (!pixels.insert(scratch, base, nqx, nqy, row)) return damaged + " (a bit plane larger than its quadrant)";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> hcompressCodeProblem(const unsigned char* code, size_t bytes, long width, long height,
                                                int maxBitPlanes) {
  const std::string endsEarly = "its HCOMPRESS data end before its " + std::to_string(width * height) + " pixels do";
  if (bytes < headerBytes) return endsEarly;
  if (code[0] != 0xDD || code[1] != 0x99) return "its HCOMPRESS data do not begin with the HCOMPRESS code";
  // The decoder's x runs over rows, y along them.
  const long nx = bigEndian32(code + 2), ny = bigEndian32(code + 6);
  if (nx != height || ny != width)
    return "its HCOMPRESS data are for " + std::to_string(ny) + " x " + std::to_string(nx) + " pixels, not the tile's " +
           std::to_string(width) + " x " + std::to_string(height);
  const unsigned char* planes = code + headerBytes - 3;
  for (int q = 0; q < 3; ++q)
    if (planes[q] > maxBitPlanes)
      return "its HCOMPRESS data give " + std::to_string(planes[q]) + " bit planes, more than its pixels hold";
  BitInput in(code, bytes, headerBytes);
  SetPixels pixels(static_cast<size_t>(nx * ny));
  const long nx2 = (nx + 1) / 2, ny2 = (ny + 1) / 2;
  const struct {
    long base, nqx, nqy;
    int planes;
  } quadrants[] = {{0, nx2, ny2, planes[0]},
                   {ny2, nx2, ny / 2, planes[1]},
                   {ny * nx2, nx / 2, ny2, planes[1]},
                   {ny * nx2 + ny2, nx / 2, ny / 2, planes[2]}};
  for (const auto& q : quadrants) {
    if (auto problem = quadrant(in, pixels, q.base, ny, q.nqx, q.nqy, q.planes)) return problem;
    if (in.past()) return endsEarly;
  }
  if (in.bits(4) != 0) return "its HCOMPRESS data are damaged (no end after the bit planes)";
  in.restart();
  for (size_t n = pixels.count(); n > 0 && !in.past(); --n) in.bit();
  if (in.past()) return endsEarly;
  return std::nullopt;
}

}  // namespace vellumar
