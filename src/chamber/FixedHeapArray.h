#pragma once
// A fixed-size array kept on the heap: the record and demand arrays are far too large
// for the stack or for the document object itself, and they are allocated (zero-filled)
// exactly once, with the document. calloc hands out zeroed pages that are only touched
// when used, so a document costs little until it holds data.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace kelvora::chamber {

template <typename T, std::size_t N>
class FixedHeapArray {
 public:
  static_assert(std::is_trivially_copyable_v<T>);

  FixedHeapArray() : data_(static_cast<T*>(std::calloc(N, sizeof(T)))) {
    if (!data_) throw std::bad_alloc();
  }
  // Copied only for a document's snapshot: a whole copy, allocated once like the original.
  FixedHeapArray(const FixedHeapArray& other) : FixedHeapArray() { std::copy_n(other.data(), N, data_.get()); }
  FixedHeapArray& operator=(const FixedHeapArray&) = delete;
  FixedHeapArray(FixedHeapArray&&) noexcept = default;
  FixedHeapArray& operator=(FixedHeapArray&&) noexcept = default;

  T& operator[](std::size_t i) { return data_.get()[i]; }
  const T& operator[](std::size_t i) const { return data_.get()[i]; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  static constexpr std::size_t size() { return N; }
  std::span<T, N> span() { return std::span<T, N>(data_.get(), N); }
  std::span<const T, N> span() const { return std::span<const T, N>(data_.get(), N); }
  void Fill(const T& value) { std::fill_n(data_.get(), N, value); }
  // Zeroes the first n entries (the ones that can hold data).
  void ZeroFirst(std::size_t n) { std::fill_n(data_.get(), std::min(n, N), T{}); }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> data_;
};

}  // namespace kelvora::chamber
