#include "core/pixel_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vellumar {

namespace {

constexpr size_t largePage = size_t{2} << 20;
// Blocks of at least this many bytes get a mapping of their own; smaller
// ones come from the heap, where they cost no system call.
constexpr size_t mappedFrom = size_t{4} << 20;

size_t roundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

struct Block {
  void* data = nullptr;
  void* mapping = nullptr;
  size_t mappedBytes = 0;
};

// A mapping that starts on a large-page boundary and is marked for large
// pages, so that the system backs it with 2 MB pages where it can (with
// transparent huge pages on "madvise" or "always"); elsewhere it is plain
// memory and works the same.
Block mappedBlock(size_t bytes) {
  size_t keep = roundUp(bytes, largePage);
  size_t length = keep + largePage;
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(p);
  uintptr_t aligned = roundUp(start, largePage);
  size_t head = aligned - start;
  size_t tail = length - head - keep;
  if (head != 0) ::munmap(p, head);
  if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + keep), tail);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(block, keep, MADV_HUGEPAGE);  // a system without large pages refuses; plain pages serve
#endif
  return {block, block, keep};
}

Block allocateBlock(size_t capacity, size_t bytesPerElement) {
  if (capacity == 0) return {};
  if (capacity > (SIZE_MAX - 2 * largePage) / bytesPerElement) throw std::bad_alloc();
  size_t bytes = capacity * bytesPerElement;
  if (bytes >= mappedFrom) return mappedBlock(bytes);
  void* p = std::malloc(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return {p, nullptr, 0};
}

void releaseBlock(void* data, void* mapping, size_t mappedBytes) noexcept {
  if (mapping != nullptr) ::munmap(mapping, mappedBytes);
  else std::free(data);
}

}  // namespace

PixelArray::~PixelArray() { release(); }

PixelArray::PixelArray(const PixelArray& other) : storage_(other.storage_) {
  reallocate(other.size_);
  if (other.size_ != 0) std::memcpy(block_, other.block_, other.size_ * elementBytes(storage_));
  size_ = other.size_;
  peakKnown_ = other.peakKnown_;
  peak_ = other.peak_;
}

PixelArray& PixelArray::operator=(const PixelArray& other) {
  if (this != &other) {
    PixelArray copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PixelArray::PixelArray(PixelArray&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      storage_(std::exchange(other.storage_, PixelStorage::int32)),
      peakKnown_(std::exchange(other.peakKnown_, false)),
      peak_(other.peak_) {}

PixelArray& PixelArray::operator=(PixelArray&& other) noexcept {
  if (this != &other) {
    release();
    block_ = std::exchange(other.block_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    storage_ = std::exchange(other.storage_, PixelStorage::int32);
    peakKnown_ = std::exchange(other.peakKnown_, false);
    peak_ = other.peak_;
  }
  return *this;
}

PixelArray& PixelArray::operator=(const std::vector<int32_t>& values) {
  resizeForOverwrite(values.size(), PixelStorage::int32);
  if (!values.empty()) std::memcpy(block_, values.data(), values.size() * sizeof(int32_t));
  return *this;
}

PixelArray& PixelArray::operator=(std::initializer_list<int32_t> values) {
  return *this = std::vector<int32_t>(values);
}

int32_t* PixelArray::data() {
  peakKnown_ = false;
  if (storage_ != PixelStorage::int32) {
    PixelArray wide;
    wide.resizeForOverwrite(size_, PixelStorage::int32);
    auto* out = static_cast<int32_t*>(wide.block_);
    visit([&](const auto* in) { std::copy(in, in + size_, out); });
    *this = std::move(wide);
  }
  return static_cast<int32_t*>(block_);
}

void PixelArray::release() noexcept {
  releaseBlock(block_, mapping_, mappedBytes_);
  block_ = nullptr;
  size_ = capacity_ = mappedBytes_ = 0;
  mapping_ = nullptr;
  storage_ = PixelStorage::int32;
  peakKnown_ = false;
}

void PixelArray::assign(size_t count, int32_t value) {
  resizeForOverwrite(count, PixelStorage::int32);
  std::fill(static_cast<int32_t*>(block_), static_cast<int32_t*>(block_) + count, value);
}

void PixelArray::resize(size_t count, int32_t value) {
  if (storage_ != PixelStorage::int32) data();
  size_t old = size_;
  resizeForOverwrite(count, PixelStorage::int32);
  if (count > old) std::fill(static_cast<int32_t*>(block_) + old, static_cast<int32_t*>(block_) + count, value);
}

void PixelArray::reserve(size_t count) {
  if (count > capacity_) reallocate(count);
}

void PixelArray::resizeForOverwrite(size_t count, PixelStorage storage) {
  peakKnown_ = false;
  if (storage != storage_) {
    // The elements are not kept: the memory is counted afresh in the new
    // storage's elements.
    size_t bytes = capacity_ * elementBytes(storage_);
    size_ = 0;
    storage_ = storage;
    capacity_ = bytes / elementBytes(storage);
  }
  if (count > capacity_) reallocate(std::max(count, capacity_ + capacity_ / 2));
  size_ = count;
}

void PixelArray::reallocate(size_t capacity) {
  const size_t bytesPerElement = elementBytes(storage_);
  Block block = allocateBlock(capacity, bytesPerElement);
  size_t kept = std::min(size_, capacity);
  if (kept != 0) std::memcpy(block.data, block_, kept * bytesPerElement);
  releaseBlock(block_, mapping_, mappedBytes_);
  block_ = block.data;
  mapping_ = block.mapping;
  mappedBytes_ = block.mappedBytes;
  capacity_ = capacity;
  size_ = kept;
}

bool operator==(const PixelArray& a, const std::vector<int32_t>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const PixelArray& a, const PixelArray& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace vellumar
