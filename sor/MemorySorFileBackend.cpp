/*
 * Keeps a stream in memory, with one position for reading and writing. The bytes are either an
 * owned buffer or a view of memory that belongs to the caller. Reads work on both, while a write,
 * LoadBuffer() or Reserve() first copies a view into the buffer through Own(). Errors are reported
 * through the status, and one write limit applies to all streams.
 */
#include "sor/MemorySorFileBackend.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "utility/TString.h"

namespace {
std::atomic<size_t> writeLimit{static_cast<size_t>(std::numeric_limits<int32_t>::max())};
}  // namespace

MemorySorFileBackend::MemorySorFileBackend(TSorFile& owner) : SorFileBackend(owner) {}

// Values above the int32_t maximum are cut to it, so 3000000000 becomes 2147483647. The limit is
// checked by writes and Reserve(), not by the load methods.
void MemorySorFileBackend::SetWriteLimit(size_t bytes)
{
  writeLimit = std::min(bytes, static_cast<size_t>(std::numeric_limits<int32_t>::max()));
}

size_t MemorySorFileBackend::WriteLimit() { return writeLimit; }

int64_t MemorySorFileBackend::Tell() { return static_cast<int64_t>(position_); }

// A refused seek leaves the position where it was.
void MemorySorFileBackend::Seek(int64_t position)
{
  SetStatus(SorStatusOk);
  // The end itself is a valid position; beyond it (or before the start) is not.
  if (position < 0 || static_cast<uint64_t>(position) > Size()) {
    SetStatus(SorStatusSeekFailed);
    return;
  }
  position_ = static_cast<size_t>(position);
}

void MemorySorFileBackend::WriteBytes(const void* data, int32_t n)
{
  if (n <= 0)
    return;
  const size_t end = position_ + static_cast<size_t>(n);
  // Checked before Own(), so a write that is refused does not copy the view.
  if (end > WriteLimit()) {
    SetStatus(SorStatusWriteError);
    return;
  }
  try {
    // Must come before the comparison below: while a view is in use, buffer_ does not hold the
    // stream's bytes.
    Own();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (position_ == buffer_.size()) {
      // Appending, as a writer does: no zero fill first.
      buffer_.insert(buffer_.end(), bytes, bytes + n);
    } else {
      // An overwrite may run past the end: 5 bytes at position 8 of 10 grow the buffer to 13.
      if (end > buffer_.size())
        buffer_.resize(end);
      std::memcpy(buffer_.data() + position_, bytes, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    SetStatus(SorStatusWriteError);
    return;
  }
  // Moved only after success, so a failed write leaves the position alone.
  position_ = end;
}

void MemorySorFileBackend::Own()
{
  if (view_ == nullptr)
    return;
  // The view is dropped only after the copy, so if memory runs out it stays in use.
  buffer_.assign(view_, view_ + viewSize_);
  view_ = nullptr;
  viewSize_ = 0;
}

void MemorySorFileBackend::ReadBytes(void* data, int32_t n)
{
  if (n <= 0)
    return;
  size_t count = static_cast<size_t>(n);
  // A short read delivers what is left and reports end of data, unlike ReadValue(), which then
  // copies nothing and does not move.
  if (count > Remaining()) {
    count = Remaining();
    SetStatus(SorStatusEndOfData);
  }
  if (count > 0)
    std::memcpy(data, Data() + position_, count);
  position_ += count;
}

bool MemorySorFileBackend::ReadValue(uint8_t* bytes, int32_t size)
{
  if (static_cast<size_t>(size) > Remaining()) {
    SetStatus(SorStatusEndOfData);
    return false;
  }
  std::memcpy(bytes, Data() + position_, static_cast<size_t>(size));
  position_ += static_cast<size_t>(size);
  return true;
}

void MemorySorFileBackend::ReadString(TString& text)
{
  const uint8_t* start = Data() + position_;
  const size_t left = Remaining();
  // Nothing left at all: the text keeps what it held.
  if (left == 0) {
    SetStatus(SorStatusEndOfData);
    return;
  }
  const size_t window = std::min(left, static_cast<size_t>(SorMaxTextLength));
  const void* nul = window ? std::memchr(start, 0, window) : nullptr;
  if (nul != nullptr) {
    // The position goes past the NUL as well: for 41 42 00 the length is 2 and the position moves
    // by 3.
    const size_t length = static_cast<const uint8_t*>(nul) - start;
    text = TString(reinterpret_cast<const char*>(start), static_cast<int32_t>(length));
    position_ += length + 1;
    return;
  }
  text = TString(reinterpret_cast<const char*>(start), static_cast<int32_t>(window));
  position_ += window;
  // A window below the cap means the data ended before any NUL. The text still gets the bytes that
  // were there.
  if (window < static_cast<size_t>(SorMaxTextLength)) {
    SetStatus(SorStatusEndOfData);
    return;
  }
  // Over-long text: the rest up to its NUL is skipped, so the field after it
  // is read from its own first byte.
  const void* end = std::memchr(Data() + position_, 0, Remaining());
  if (end == nullptr) {
    position_ = Size();
    SetStatus(SorStatusEndOfData);
    return;
  }
  position_ = static_cast<size_t>(static_cast<const uint8_t*>(end) - Data()) + 1;
}

void MemorySorFileBackend::ReadWideString(TwString& text)
{
  std::u16string units;
  if (ReadCappedText(units, [this](char16_t& unit) {
        // A single byte left over cannot form a unit. It is skipped, so the position ends at the
        // end of the data.
        if (Remaining() < 2) {
          position_ = Size();
          SetStatus(SorStatusEndOfData);
          return false;
        }
        const uint8_t* at = Data() + position_;
        unit = static_cast<char16_t>(at[0] | (at[1] << 8));
        position_ += 2;
        return true;
      }))
    text = TwString(units.c_str());
}

// With bytes, the content is replaced by a copy. With null, the buffer is only resized: existing
// bytes stay and added ones are zero. A negative n counts as zero.
void MemorySorFileBackend::LoadBuffer(int32_t n, const void* bytes)
{
  Own();
  const size_t size = n > 0 ? static_cast<size_t>(n) : 0;
  if (bytes != nullptr) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    buffer_.assign(first, first + size);
  } else {
    buffer_.resize(size);
    if (position_ > size)
      position_ = size;
  }
}

// Nothing is copied, so the caller's bytes must stay valid and unchanged until a write or another
// load ends the view. Null or empty input becomes a LoadBuffer() call instead.
void MemorySorFileBackend::LoadView(int32_t n, const void* bytes)
{
  if (bytes == nullptr || n <= 0) {
    LoadBuffer(n, nullptr);
    return;
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  view_ = static_cast<const uint8_t*>(bytes);
  viewSize_ = static_cast<size_t>(n);
  if (position_ > viewSize_)
    position_ = viewSize_;
}

void MemorySorFileBackend::Reserve(int64_t n)
{
  // Capacity belongs to the owned buffer, so a view is copied first, even if the hint is then
  // ignored.
  Own();
  // Only a hint: more than a stream may hold is not reserved, and the writes
  // themselves report memory that cannot be had.
  if (n <= 0 || static_cast<uint64_t>(n) > WriteLimit() || static_cast<uint64_t>(n) <= buffer_.capacity())
    return;
  try {
    buffer_.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {}
}
