// The pixels of one colour channel: values in one contiguous block, read
// as 32-bit signed integers, used like a std::vector<int32_t>.
//
// Data that fit are held in the narrower type of their file (16-bit data as
// 16 bits: half the memory to fill and to read); every value reads as the
// same 32-bit integer whatever the storage. A large array lives in memory of
// its own, in large pages where the system offers them: filling it costs one
// page fault per 2 MB rather than per 4 KB, and releasing it is one call
// that hands back whole large pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace vellumar {

// How a pixel array holds its values.
enum class PixelStorage : uint8_t { int32, uint16, int16 };

// The largest and smallest of `pixels` values and how many reach the largest.
struct ChannelPeak {
  int32_t maximum = 0;
  int32_t minimum = 0;
  size_t atMaximum = 0;
  size_t pixels = 0;
};

class PixelArray {
 public:
  // Reads the values in order, as 32-bit integers.
  class ValueIterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = int32_t;
    ValueIterator() = default;
    ValueIterator(const PixelArray* array, size_t index) : array_(array), index_(index) {}
    int32_t operator*() const { return (*array_)[index_]; }
    int32_t operator[](difference_type n) const { return (*array_)[index_ + n]; }
    ValueIterator& operator++() { return ++index_, *this; }
    ValueIterator operator++(int) { return {array_, index_++}; }
    ValueIterator& operator--() { return --index_, *this; }
    ValueIterator operator--(int) { return {array_, index_--}; }
    ValueIterator& operator+=(difference_type n) { return index_ += n, *this; }
    ValueIterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend ValueIterator operator+(ValueIterator it, difference_type n) { return it += n; }
    friend ValueIterator operator+(difference_type n, ValueIterator it) { return it += n; }
    friend ValueIterator operator-(ValueIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(ValueIterator a, ValueIterator b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(ValueIterator a, ValueIterator b) { return a.index_ == b.index_; }
    friend auto operator<=>(ValueIterator a, ValueIterator b) { return a.index_ <=> b.index_; }

   private:
    const PixelArray* array_ = nullptr;
    size_t index_ = 0;
  };
  using value_type = int32_t;
  using iterator = ValueIterator;
  using const_iterator = ValueIterator;

  PixelArray() = default;
  ~PixelArray();
  PixelArray(const PixelArray& other);
  PixelArray& operator=(const PixelArray& other);
  PixelArray(PixelArray&& other) noexcept;
  PixelArray& operator=(PixelArray&& other) noexcept;
  PixelArray& operator=(const std::vector<int32_t>& values);
  PixelArray& operator=(std::initializer_list<int32_t> values);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  PixelStorage storage() const { return storage_; }

  // The value of element i (i < size()).
  int32_t operator[](size_t i) const {
    switch (storage_) {
      case PixelStorage::uint16: return static_cast<const uint16_t*>(block_)[i];
      case PixelStorage::int16: return static_cast<const int16_t*>(block_)[i];
      default: return static_cast<const int32_t*>(block_)[i];
    }
  }
  int32_t back() const { return (*this)[size_ - 1]; }
  ValueIterator begin() const { return {this, 0}; }
  ValueIterator end() const { return {this, size_}; }

  // visit: f(elements) with elements a `const T*` to the first element, T
  // the storage's type (int32_t, uint16_t or int16_t); f's result. For the
  // loops that read many values.
  template <class F>
  decltype(auto) visit(F&& f) const {
    switch (storage_) {
      case PixelStorage::uint16: return f(static_cast<const uint16_t*>(block_));
      case PixelStorage::int16: return f(static_cast<const int16_t*>(block_));
      default: return f(static_cast<const int32_t*>(block_));
    }
  }

  // Writable elements. Those of 32 bits (operator[], data()) widen a
  // narrower array to 32 bits first; uint16Data() and int16Data() give the
  // elements of an array of that storage, nullptr for any other.
  int32_t& operator[](size_t i) { return data()[i]; }
  int32_t* data();
  uint16_t* uint16Data() {
    peakKnown_ = false;
    return storage_ == PixelStorage::uint16 ? static_cast<uint16_t*>(block_) : nullptr;
  }
  int16_t* int16Data() {
    peakKnown_ = false;
    return storage_ == PixelStorage::int16 ? static_cast<int16_t*>(block_) : nullptr;
  }

  // The peak of the first peak.pixels elements, noted by the writer that
  // set them all while they were in its hands (notePeak), so that no one
  // reads the whole array again for it; nullptr once anything may have
  // changed them (the writable elements, clear, release, assign, resize,
  // resizeForOverwrite). Copies keep it.
  const ChannelPeak* knownPeak() const { return peakKnown_ ? &peak_ : nullptr; }
  void notePeak(const ChannelPeak& peak) {
    peak_ = peak;
    peakKnown_ = true;
  }

  // clear: no elements; the memory stays for the next values. Never fails.
  void clear() noexcept {
    size_ = 0;
    peakKnown_ = false;
  }
  // release: no elements, the memory returned. Never fails.
  void release() noexcept;
  // assign: `count` elements, every one `value`, 32 bits each.
  void assign(size_t count, int32_t value);
  // resize: `count` elements of 32 bits (a narrower array widened first),
  // those added `value`.
  void resize(size_t count, int32_t value = 0);
  // reserve: room for `count` elements of the present storage, so that
  // growing up to it moves nothing; size and elements unchanged.
  void reserve(size_t count);
  // resizeForOverwrite: `count` elements held as `storage`, those added (all
  // of them when the storage changes) holding whatever the memory holds, for
  // a writer that sets every one of them.
  void resizeForOverwrite(size_t count, PixelStorage storage = PixelStorage::int32);
  // Fails (assign, resize, reserve, resizeForOverwrite, data(), the writable
  // operator[], the copies): std::bad_alloc when the memory runs out; the
  // array is then as it was.

  friend bool operator==(const PixelArray& a, const std::vector<int32_t>& b);
  friend bool operator==(const PixelArray& a, const PixelArray& b);

 private:
  // Moves the elements to a block of room for `capacity` elements of the
  // present storage.
  void reallocate(size_t capacity);

  void* block_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;     // elements of the present storage
  size_t mappedBytes_ = 0;  // the block's own mapping; 0 for a heap block
  void* mapping_ = nullptr;
  PixelStorage storage_ = PixelStorage::int32;
  bool peakKnown_ = false;
  ChannelPeak peak_;
};

// The bytes of one element held as `storage`.
inline size_t elementBytes(PixelStorage storage) { return storage == PixelStorage::int32 ? 4 : 2; }

}  // namespace vellumar
