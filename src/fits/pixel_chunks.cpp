#include "fits/pixel_chunks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fits/fits_header.h"

namespace vellumar::loading {

namespace {

#if defined(__SSE2__)
// Four 32-bit big-endian words as numbers. The compiler cannot turn the
// bytes of whole vectors with the baseline instructions, so it is written
// out: bytes swapped within each half of a word, then the halves.
inline __m128i bigEndianWords4(Bytes p) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

}  // namespace

void bigEndianWords(Bytes in, size_t count, void* out) {
  auto* to = static_cast<unsigned char*>(out);
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), bigEndianWords4(in + 4 * i));
#endif
  for (; i < count; ++i) {
    uint32_t word = bigEndian32(in + 4 * i);
    std::memcpy(to + 4 * i, &word, sizeof word);
  }
}

[[noreturn]] void throwHeaderEnds(const std::filesystem::path& file) {
  throw OperationError("The file \"" + file.string() + "\" ends inside its FITS header");
}

void refuseIfChanged(const FileIdentity& opened, const ChosenIdentity& chosen, const std::filesystem::path& file) {
  if (chosen.identity && !(opened == *chosen.identity))
    throw OperationError(changedFileText(slotImageName(chosen.slot), file.string()));
}

// The address of element `first` of `out` in its storage.
void* elementsFrom(PixelArray& out, size_t first) {
  if (uint16_t* p = out.uint16Data()) return p + first;
  if (int16_t* p = out.int16Data()) return p + first;
  return out.data() + first;
}

}  // namespace vellumar::loading
