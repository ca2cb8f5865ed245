// The input blocks a remote caller hands to the extension's exports, taken
// apart before anything is done with them: each parse says whether the
// block is well formed and where its parts lie within it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rapiext {

// The largest read a remote caller may ask for: the answer block is
// allocated before anything is read, so the count must not size it freely.
inline constexpr int32_t kMaxInArray = 1 << 20;

// A 32-bit little-endian number at p.
int32_t Get32(const uint8_t* p);

// The write calls: a 32-bit byte count, then at least that many bytes.
// False for a block without a whole count or with fewer bytes than it says.
bool ParseWriteBlock(const uint8_t* in, size_t size, int32_t& count, const uint8_t*& bytes);

// The read call: a 32-bit count, > 0 exactly, < 0 at most that many bytes,
// at most kMaxInArray either way. answerSize is the answer block's size:
// the count's 4 bytes and room for every byte asked for.
bool ParseReadBlock(const uint8_t* in, size_t size, int32_t& count, size_t& answerSize);

// The connect call: a name with its NUL within the first size - 1 bytes,
// 4 unused bytes, the 32-bit parameter.
bool ParseConnectBlock(const uint8_t* in, size_t size, int32_t& param);

// The indicator call: a 32-bit state.
bool ParseLedBlock(const uint8_t* in, size_t size, int32_t& state);

}  // namespace rapiext
