/*
 * Checks that handles share ownership of a kernel object, which is destroyed with the last of
 * them, and that a closed handle is refused.
 */
#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Reports its destruction through a flag that must outlive it.
struct Probe : win::detail::KernelObject {
  explicit Probe(bool* gone) : gone_(gone) {}
  ~Probe() override { *gone_ = true; }
  bool* gone_;
};

TEST(Handle, ObjectLivesUntilLastHandleCloses)
{
  bool gone = false;
  // The test keeps no shared_ptr, so the handles alone hold the Probe.
  HANDLE a = win::detail::AllocHandle(std::make_shared<Probe>(&gone));
  HANDLE b = nullptr;
  ASSERT_TRUE(DuplicateHandle(nullptr, a, nullptr, &b, 0, FALSE, 0));
  EXPECT_NE(a, b);
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_FALSE(gone);
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_TRUE(gone);
}

TEST(Handle, ClosingTwiceFailsWithInvalidHandle)
{
  bool gone = false;
  HANDLE a = win::detail::AllocHandle(std::make_shared<Probe>(&gone));
  ASSERT_TRUE(CloseHandle(a));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

}  // namespace
