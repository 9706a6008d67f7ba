// The pixels of one colour channel: 32-bit signed values in one contiguous
// block, used like a std::vector<int32_t>.
//
// A large array lives in memory of its own, in large pages where the system
// offers them: filling it costs one page fault per 2 MB rather than per 4 KB,
// and releasing it is one call that hands back whole large pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vellumar {

class PixelArray {
 public:
  using value_type = int32_t;
  using iterator = int32_t*;
  using const_iterator = const int32_t*;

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
  int32_t* data() { return data_; }
  const int32_t* data() const { return data_; }
  int32_t& operator[](size_t i) { return data_[i]; }
  const int32_t& operator[](size_t i) const { return data_[i]; }
  int32_t& back() { return data_[size_ - 1]; }
  const int32_t& back() const { return data_[size_ - 1]; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }

  // clear: no elements; the memory stays for the next values. Never fails.
  void clear() noexcept { size_ = 0; }
  // release: no elements, the memory returned. Never fails.
  void release() noexcept;
  // assign: `count` elements, every one `value`.
  void assign(size_t count, int32_t value);
  // resize: `count` elements, those added `value`.
  void resize(size_t count, int32_t value = 0);
  // reserve: room for `count` elements, so that growing up to it moves
  // nothing; size and elements unchanged.
  void reserve(size_t count);
  // resizeForOverwrite: `count` elements, those added holding whatever the
  // memory holds, for a writer that sets every one of them.
  void resizeForOverwrite(size_t count);
  // Fails (assign, resize, reserve, resizeForOverwrite, the copies):
  // std::bad_alloc when the memory runs out; the array is then as it was.

  friend bool operator==(const PixelArray& a, const std::vector<int32_t>& b);
  friend bool operator==(const PixelArray& a, const PixelArray& b);

 private:
  // Moves the elements to a block of room for `capacity` elements.
  void reallocate(size_t capacity);

  int32_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t mappedBytes_ = 0;  // the block's own mapping; 0 for a heap block
  void* mapping_ = nullptr;
};

}  // namespace vellumar
