/*
 * Checks the Local and Global heap calls on two kinds of block: fixed ones, whose handle is the
 * address itself, and moveable ones, whose memory is reached by locking the handle. The tests
 * follow blocks through sizing, locking, resizing and release. Where an error code matters, the
 * last error is first set to a different value, so a stale one cannot pass.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>

namespace {

bool AllBytesAre(const void* p, size_t n, uint8_t value)
{
  auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != value)
      return false;
  return true;
}

TEST(LocalAlloc, FixedBlocksAreTheirOwnPointers)
{
  HLOCAL p = LocalAlloc(LPTR, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllBytesAre(p, 100, 0));
  EXPECT_EQ(LocalSize(p), 100u);
  EXPECT_EQ(LocalLock(p), p);
  std::memset(p, 0xAB, 100);
  EXPECT_EQ(LocalFree(p), nullptr);

  // A block of no bytes still has an address of its own and must be freed.
  HLOCAL empty = LocalAlloc(LMEM_FIXED, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(LocalSize(empty), 0u);
  EXPECT_EQ(LocalFree(empty), nullptr);
}

TEST(LocalAlloc, FreeingWhatIsNoBlockFails)
{
  HLOCAL p = LocalAlloc(LMEM_FIXED, 8);
  ASSERT_EQ(LocalFree(p), nullptr);
  SetLastError(0);
  // LocalFree returns null on success and hands back its argument on failure.
  EXPECT_EQ(LocalFree(p), p);  // freed twice
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  int onStack = 0;
  EXPECT_EQ(LocalFree(&onStack), &onStack);
  SetLastError(0);
  EXPECT_EQ(LocalSize(p), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(LocalAlloc, ReAllocKeepsTheBytesAndZeroesWhatItGains)
{
  auto* p = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, 16));
  ASSERT_NE(p, nullptr);
  // The values run from 1 to 16, so no kept byte can be mistaken for zeroed memory.
  for (int i = 0; i < 16; ++i)
    p[i] = static_cast<uint8_t>(i + 1);

  // A fixed block grows only when it may move.
  SetLastError(0);
  EXPECT_EQ(LocalReAlloc(p, 4096, LMEM_ZEROINIT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The failed call left the block as it was.
  EXPECT_EQ(LocalSize(p), 16u);

  auto* q = static_cast<uint8_t*>(LocalReAlloc(p, 4096, LMEM_MOVEABLE | LMEM_ZEROINIT));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(LocalSize(q), 4096u);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(q[i], i + 1);
  EXPECT_TRUE(AllBytesAre(q + 16, 4096 - 16, 0));
  // The block may have grown in place, and then p is still valid.
  if (q != p) {
    EXPECT_EQ(LocalSize(p), 0u);  // the old address is no block any more
  }

  // Shrinking stays in place.
  EXPECT_EQ(LocalReAlloc(q, 8, 0), q);
  EXPECT_EQ(LocalSize(q), 8u);
  EXPECT_EQ(q[7], 8);

  SetLastError(0);
  // The refusal leaves q allocated, so it is freed below.
  EXPECT_EQ(LocalReAlloc(q, 4, LMEM_MODIFY), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LocalFree(q), nullptr);
}

TEST(GlobalAlloc, MoveableBlocksAreLockedForTheirMemory)
{
  HGLOBAL h = GlobalAlloc(GHND, 32);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 32u);
  auto* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  EXPECT_TRUE(AllBytesAre(p, 32, 0));
  std::strcpy(p, "kept");
  EXPECT_EQ(GlobalLock(h), p);  // a second lock

  // Two locks are held. The first unlock leaves one and returns TRUE; the second reaches zero and
  // returns FALSE with NO_ERROR; a third returns FALSE with ERROR_NOT_LOCKED. Only the last error
  // tells the final two apart.
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  SetLastError(1);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  SetLastError(0);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  // Unlocked, it may move; the handle stays and so do the bytes.
  ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), static_cast<SIZE_T>(1 << 20));
  auto* moved = static_cast<char*>(GlobalLock(h));
  EXPECT_STREQ(moved, "kept");
  // The check starts at 32, the old size, because only the gained bytes are in question.
  EXPECT_TRUE(AllBytesAre(moved + 32, (1 << 20) - 32, 0));

  // Locked, it cannot grow.
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(h, 2 << 20, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);
}

TEST(GlobalAlloc, AnEmptyMoveableBlockHasNoMemoryUntilItGrows)
{
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(h, nullptr);
  // Null here means there is no memory yet, not that the handle is bad.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllBytesAre(p, 10, 0));
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);

  HGLOBAL fixed = GlobalAlloc(GPTR, 4);
  EXPECT_EQ(GlobalLock(fixed), fixed);
  // A fixed block has no lock to release, so unlocking returns FALSE but clears the last error.
  SetLastError(1);
  EXPECT_FALSE(GlobalUnlock(fixed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GlobalFree(fixed), nullptr);
}

}  // namespace
