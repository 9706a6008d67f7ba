// The pieces every pixel loader shares: the chunk buffer the bytes are read
// into, big-endian words turned into numbers, the checks of the chosen file
// (it is still the file that was chosen, its header ends) and the memory a
// channel grows into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

#include "core/errors.h"
#include "core/file_identity.h"
#include "core/pixel_array.h"

namespace vellumar::loading {

// Pixel data are read in chunks of this many bytes into one buffer, left
// uninitialised: only the bytes a read delivers are ever looked at.
inline constexpr size_t chunkBytes = 500000;
using ChunkBuffer = std::unique_ptr<unsigned char[]>;
inline ChunkBuffer newChunkBuffer() { return ChunkBuffer(new unsigned char[chunkBytes]); }

using Bytes = const unsigned char*;

inline uint32_t bigEndian16(Bytes p) { return (uint32_t{p[0]} << 8) | p[1]; }

inline uint32_t bigEndian32(Bytes p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The 32-bit big-endian words in[0 .. count - 1] as numbers, stored as
// 4-byte words from `out` on (ints or the bits of floats).
void bigEndianWords(Bytes in, size_t count, void* out);

// 32-bit integer data: the words as stored.
struct Integer32 {
  static constexpr size_t bytesPerValue = 4;
  static constexpr bool narrowable = false;
  PixelStorage storage() const { return PixelStorage::int32; }
  void convert(Bytes in, size_t count, int32_t* out, size_t /*first*/) const {
    // The same bits: a signed value is its two's complement word.
    bigEndianWords(in, count, out);
  }
};

// Grows or reserves an array, with a message that names the file when the
// memory runs out.
template <class Vector, class Change>
void growFor(Vector& values, const std::filesystem::path& file, Change change) {
  try {
    change(values);
  } catch (const std::bad_alloc&) {
    throw OperationError("Not enough memory for the pixels of \"" + file.string() + "\"");
  }
}

[[noreturn]] void throwHeaderEnds(const std::filesystem::path& file);

// A chosen image's file as it was when it was chosen (none: a copy the run
// made itself), and the refusal of one that is no longer that file: the run
// checked that at its start, but the download and the window ran since.
struct ChosenIdentity {
  std::optional<FileIdentity> identity;
  int slot = 0;
};

void refuseIfChanged(const FileIdentity& opened, const ChosenIdentity& chosen, const std::filesystem::path& file);

// The address of element `first` of `out` in its storage.
void* elementsFrom(PixelArray& out, size_t first);

}  // namespace vellumar::loading
