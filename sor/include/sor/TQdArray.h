// The owning pointer array that blocks use for their repeated records.
// At clamps an index at or beyond the count to the last item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename T>
class TQdArray {
public:
  TQdArray() = default;
  explicit TQdArray(int32_t n) { Resize(n); }
  ~TQdArray() { Clear(); }

  TQdArray(const TQdArray&) = delete;
  TQdArray& operator=(const TQdArray&) = delete;
  TQdArray(TQdArray&& other) noexcept : items_(std::move(other.items_)), owns_(other.owns_) { other.items_.clear(); }
  TQdArray& operator=(TQdArray&& other) noexcept
  {
    if (this != &other) {
      Clear();
      items_ = std::move(other.items_);
      owns_ = other.owns_;
      other.items_.clear();
    }
    return *this;
  }

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool Owns() const { return owns_; }
  void SetOwns(bool owns) { owns_ = owns; }

  // n slots; the first min(count, n) items stay, items beyond n are deleted
  // (when owned), new slots are empty.
  void Resize(int32_t n)
  {
    const size_t size = n > 0 ? static_cast<size_t>(n) : 0;
    if (owns_)
      for (size_t i = size; i < items_.size(); ++i)
        delete items_[i];
    items_.resize(size, nullptr);
  }

  void Add(T* item) { items_.push_back(item); }

  // Places item at index i, cut to 0..count so that a larger i appends.
  // Returns the item then standing at i (the last one for a larger i).
  T* Insert(int32_t i, T* item)
  {
    const int32_t at = i < 0 ? 0 : (i > Count() ? Count() : i);
    items_.insert(items_.begin() + at, item);
    return At(i < 0 ? 0 : i);
  }

  // Removes the item at index i, cut to the last item, and deletes it when
  // owned; nothing on an empty array.
  void Delete(int32_t i)
  {
    if (items_.empty())
      return;
    const int32_t at = i < 0 ? 0 : (i >= Count() ? Count() - 1 : i);
    T* removed = items_[static_cast<size_t>(at)];
    items_.erase(items_.begin() + at);
    if (owns_)
      delete removed;
  }

  T* At(int32_t i) const
  {
    if (items_.empty() || i < 0)
      return nullptr;
    return static_cast<size_t>(i) >= items_.size() ? items_.back() : items_[static_cast<size_t>(i)];
  }

  void Clear()
  {
    if (owns_)
      for (T* item : items_)
        delete item;
    items_.clear();
    items_.shrink_to_fit();
  }

private:
  std::vector<T*> items_;
  bool owns_ = true;
};
