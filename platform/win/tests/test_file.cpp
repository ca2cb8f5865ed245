/*
 * Checks the Win32 file calls, and the wide C run-time calls beside them, against a temporary
 * machine whose drive C: is a host directory named C. The tests act through Windows paths, often
 * in another letter case than the host names, and then look at the result through the last error
 * or errno and, by way of root_, in the host file system. The fixture builds the same small tree
 * anew for each test, but steps inside one test build on earlier ones. Checks that need extended
 * attributes or /dev/full skip when the host lacks them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "standin/path.h"
#include "standin/text.h"
#include "win/TempMachine.h"
#include "win/wstdio.h"

namespace fs = std::filesystem;

namespace {

// A desktop machine of its own for each test: C:\dir\file.txt ("hello"),
// C:\dir\sub\, C:\full\keep.txt, C:\ro.txt (read-only).
class FileTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    Write("C/dir/file.txt", "hello");
    fs::create_directories(root_ / "C/dir/sub");
    Write("C/full/keep.txt", "k");
    Write("C/ro.txt", "ro");
    // Read-only is held in the host's write permission bits: with them gone the file shows
    // FILE_ATTRIBUTE_READONLY.
    fs::permissions(root_ / "C/ro.txt", fs::perms::owner_read | fs::perms::group_read);
  }
  void Write(const fs::path& rel, const std::string& text) { machine_.Write(rel, text); }
  // Reads straight from the host, so the check does not lean on the calls under test; a missing
  // file gives an empty string.
  std::string Read(const fs::path& rel)
  {
    std::ifstream in(root_ / rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static HANDLE Open(const char16_t* name, DWORD access, DWORD share, DWORD disposition,
                     DWORD attributes = FILE_ATTRIBUTE_NORMAL)
  {
    return CreateFileW(name, access, share, nullptr, disposition, attributes, nullptr);
  }
  // Tries to store a user attribute on a scratch file, since only the file system under the
  // temporary directory can tell whether it keeps them. The file is removed again so it does not
  // show up in later listings.
  bool XattrsWork()
  {
    fs::path probe = root_ / "probe";
    std::ofstream(probe) << "";
    bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return ok;
  }

  win::testing::TempMachine machine_;
  // Refers into machine_, so machine_ must stay declared first: members are built in the order of
  // declaration.
  const fs::path& root_ = machine_.Root();
};

TEST_F(FileTest, EveryFailureReportsItsWin32Code)
{
  // Builds a call for the table instead of making it. The captures are by value because the
  // parameters are gone once the outer lambda returns; the name they point to is a literal and
  // stays.
  auto openExisting = [](const char16_t* n, DWORD access = GENERIC_READ) {
    return [=] {
      HANDLE h = Open(n, access, FILE_SHARE_READ, OPEN_EXISTING);
      bool ok = h != INVALID_HANDLE_VALUE;
      if (ok)
        CloseHandle(h);
      return ok;
    };
  };
  struct Row {
    const char* what;
    std::function<bool()> call;
    DWORD error;
  };
  // The codes for near cases differ: a missing last part gives ERROR_FILE_NOT_FOUND, a missing or
  // non-folder parent ERROR_PATH_NOT_FOUND. A taken name is ERROR_FILE_EXISTS for CREATE_NEW and
  // CopyFileW but ERROR_ALREADY_EXISTS for CreateDirectoryW and MoveFileW. Every row must fail, so
  // that the rows can share one tree and stand in any order.
  const Row rows[] = {
      {"open a missing file", openExisting(u"C:\\dir\\missing.txt"), ERROR_FILE_NOT_FOUND},
      {"open in a missing folder", openExisting(u"C:\\nodir\\x.txt"), ERROR_PATH_NOT_FOUND},
      {"open below a file", openExisting(u"C:\\dir\\file.txt\\x"), ERROR_PATH_NOT_FOUND},
      {"write a read-only file", openExisting(u"C:\\ro.txt", GENERIC_WRITE), ERROR_ACCESS_DENIED},
      {"open a folder as a file", openExisting(u"C:\\dir"), ERROR_ACCESS_DENIED},
      {"a '|' in a name", openExisting(u"C:\\dir\\a|b.txt"), ERROR_INVALID_NAME},
      {"a '<' in a folder", openExisting(u"C:\\d<r\\x.txt"), ERROR_INVALID_NAME},
      {"a '?' in a name", openExisting(u"C:\\dir\\a?b"), ERROR_INVALID_NAME},
      {"a '*' in a name", openExisting(u"C:\\dir\\*"), ERROR_INVALID_NAME},
      {"a '\"' in a name", openExisting(u"C:\\dir\\\"q\""), ERROR_INVALID_NAME},
      {"an empty name", openExisting(u""), ERROR_PATH_NOT_FOUND},
      {"create a new file that exists",
       [] { return Open(u"C:\\dir\\FILE.TXT", GENERIC_WRITE, 0, CREATE_NEW) != INVALID_HANDLE_VALUE; },
       ERROR_FILE_EXISTS},
      {"an unknown disposition", [] { return Open(u"C:\\dir\\n.txt", GENERIC_WRITE, 0, 0) != INVALID_HANDLE_VALUE; },
       ERROR_INVALID_PARAMETER},
      {"truncate without write access",
       [] { return Open(u"C:\\dir\\file.txt", GENERIC_READ, 0, TRUNCATE_EXISTING) != INVALID_HANDLE_VALUE; },
       ERROR_INVALID_PARAMETER},
      {"make a folder that exists", [] { return CreateDirectoryW(u"C:\\DIR", nullptr) != 0; }, ERROR_ALREADY_EXISTS},
      {"make a folder in a missing one", [] { return CreateDirectoryW(u"C:\\nodir\\new", nullptr) != 0; },
       ERROR_PATH_NOT_FOUND},
      {"make a folder with a bad name", [] { return CreateDirectoryW(u"C:\\a:b", nullptr) != 0; }, ERROR_INVALID_NAME},
      {"remove a file as a folder", [] { return RemoveDirectoryW(u"C:\\dir\\file.txt") != 0; }, ERROR_DIRECTORY},
      {"remove a folder that holds files", [] { return RemoveDirectoryW(u"C:\\full") != 0; }, ERROR_DIR_NOT_EMPTY},
      {"remove a missing folder", [] { return RemoveDirectoryW(u"C:\\gone") != 0; }, ERROR_FILE_NOT_FOUND},
      {"delete a read-only file", [] { return DeleteFileW(u"C:\\RO.txt") != 0; }, ERROR_ACCESS_DENIED},
      {"delete a folder", [] { return DeleteFileW(u"C:\\dir\\sub") != 0; }, ERROR_ACCESS_DENIED},
      {"delete a missing file", [] { return DeleteFileW(u"C:\\dir\\gone") != 0; }, ERROR_FILE_NOT_FOUND},
      {"delete in a missing folder", [] { return DeleteFileW(u"C:\\gone\\gone") != 0; }, ERROR_PATH_NOT_FOUND},
      {"copy onto an existing file", [] { return CopyFileW(u"C:\\ro.txt", u"C:\\dir\\file.txt", TRUE) != 0; },
       ERROR_FILE_EXISTS},
      {"copy a missing file", [] { return CopyFileW(u"C:\\none", u"C:\\dir\\n", FALSE) != 0; }, ERROR_FILE_NOT_FOUND},
      {"copy over a read-only file", [] { return CopyFileW(u"C:\\dir\\file.txt", u"C:\\ro.txt", FALSE) != 0; },
       ERROR_ACCESS_DENIED},
      {"move onto an existing file", [] { return MoveFileW(u"C:\\ro.txt", u"C:\\dir\\file.txt") != 0; },
       ERROR_ALREADY_EXISTS},
      {"move a missing file", [] { return MoveFileW(u"C:\\none", u"C:\\none2") != 0; }, ERROR_FILE_NOT_FOUND},
      {"attributes of a missing file", [] { return GetFileAttributesW(u"C:\\dir\\none") != INVALID_FILE_ATTRIBUTES; },
       ERROR_FILE_NOT_FOUND},
      {"attributes in a missing folder",
       [] { return GetFileAttributesW(u"C:\\none\\none") != INVALID_FILE_ATTRIBUTES; }, ERROR_PATH_NOT_FOUND},
      {"attributes of a bad name", [] { return GetFileAttributesW(u"C:\\dir\\a>b") != INVALID_FILE_ATTRIBUTES; },
       ERROR_INVALID_NAME},
      {"a null name", [] { return GetFileAttributesW(nullptr) != INVALID_FILE_ATTRIBUTES; }, ERROR_INVALID_PARAMETER},
  };
  for (const auto& row : rows) {
    // Clears the code of the row before, which could otherwise pass for this row's.
    SetLastError(0);
    EXPECT_FALSE(row.call()) << row.what;
    EXPECT_EQ(GetLastError(), row.error) << row.what;
  }
  // Nothing failed half-way.
  EXPECT_EQ(Read("C/dir/file.txt"), "hello");
  EXPECT_EQ(Read("C/ro.txt"), "ro");
  EXPECT_TRUE(fs::exists(root_ / "C/full/keep.txt"));
}

TEST_F(FileTest, DispositionsCreateTruncateAndReportExistingFiles)
{
  struct Row {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;  // after the call
    // Bytes in the file afterwards, from 5 ("12345") when it existed before; not looked at where
    // the file neither existed nor was opened.
    size_t sizeAfter;
  };
  const Row rows[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
  };
  for (const auto& row : rows) {
    fs::remove(root_ / "C/dir/t.txt");
    if (row.exists)
      Write("C/dir/t.txt", "12345");
    // A code no row expects: the ERROR_SUCCESS rows pass only if a good open sets the last error
    // itself, which lets a caller tell an OPEN_ALWAYS that made a file from one that found it.
    SetLastError(12345);
    HANDLE h = Open(u"c:\\DIR\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, row.disposition);
    std::string what =
        "disposition " + std::to_string(row.disposition) + (row.exists ? " on an existing file" : " on a missing file");
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, row.opens) << what;
    EXPECT_EQ(GetLastError(), row.error) << what;
    if (h != INVALID_HANDLE_VALUE)
      CloseHandle(h);
    if (row.opens || row.exists)
      EXPECT_EQ(fs::file_size(root_ / "C/dir/t.txt"), row.sizeAfter) << what;
    else
      EXPECT_FALSE(fs::exists(root_ / "C/dir/t.txt")) << what;
  }
}

TEST_F(FileTest, ReadsAndWritesThroughHandles)
{
  HANDLE h = Open(u"C:\\dir\\new.bin", GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
  char buf[8];
  EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));  // write-only handle
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);

  h = Open(u"C:\\DIR\\NEW.BIN", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "abcd");
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "ef");
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));  // the end reads nothing and succeeds
  EXPECT_EQ(n, 0u);
  // An OVERLAPPED names the position.
  OVERLAPPED ov{};
  ov.Offset = 2;
  // The pointer stands at the end by now, so "cde", bytes 2 to 4 of "abcdef", can only come from
  // the given offset.
  ASSERT_TRUE(ReadFile(h, buf, 3, &n, &ov));
  EXPECT_EQ(std::string(buf, n), "cde");
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);

  SetLastError(0);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileTest, DiskFullComesFromTheHost)
{
  // Drive Z: reaches the host's root directory. Linux's /dev/full opens for writing and fails each
  // write with ENOSPC, which must come out as ERROR_DISK_FULL with a count of 0.
  HANDLE h = Open(u"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE)
    GTEST_SKIP() << "no /dev/full";
  DWORD n = 7;
  EXPECT_FALSE(WriteFile(h, "data", 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(n, 0u);
  CloseHandle(h);
}

TEST_F(FileTest, ShareModesBetweenHandlesOfTheProcess)
{
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  struct Row {
    DWORD access1, share1, access2, share2;
    bool second;
  };
  // The second open needs both ways to agree: its access allowed by the first's share mode, and
  // the first's access by its own. W/SR then R/SR fails because the second open does not share the
  // writing already going on. An open with access 0 takes no part, so it goes with share mode 0 on
  // either side.
  const Row rows[] = {
      {R, SR, R, SR, true},           {R, 0, R, SR | SW, false},    {W, SR, R, SR, false},
      {W, SR | SW, R, SR | SW, true}, {R, SR, W, SR | SW, false},   {R, SR | SW, W, SR, true},
      {0, 0, R | W, 0, true},         {R | W, SR | SW, 0, 0, true}, {W, SW, W, SW, true},
  };
  for (const auto& row : rows) {
    HANDLE a = Open(u"C:\\dir\\file.txt", row.access1, row.share1, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    SetLastError(0);
    // The other spelling shows that holds go by the file, not by the name it was opened with.
    HANDLE b = Open(u"C:\\DIR\\file.TXT", row.access2, row.share2, OPEN_EXISTING);
    // The shift leaves the generic rights as a small number: 8 for read, 4 for write, 12 for both.
    std::string what = std::to_string(row.access1 >> 28) + "/" + std::to_string(row.share1) + " then " +
                       std::to_string(row.access2 >> 28) + "/" + std::to_string(row.share2);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, row.second) << what;
    if (b != INVALID_HANDLE_VALUE)
      CloseHandle(b);
    else
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << what;
    CloseHandle(a);
  }
}

TEST_F(FileTest, ShareModesGuardTruncationDeletionAndCopies)
{
  HANDLE a = Open(u"C:\\dir\\file.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS would empty the file, so the share check has to come before the truncation.
  EXPECT_EQ(Open(u"C:\\dir\\file.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Read("C/dir/file.txt"), "hello");  // a refused open truncates nothing
  // Deleting and moving need FILE_SHARE_DELETE from the open handle, which this one does not give.
  EXPECT_FALSE(DeleteFileW(u"C:\\dir\\file.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(u"C:\\dir\\file.txt", u"C:\\dir\\moved.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(CopyFileW(u"C:\\dir\\file.txt", u"C:\\dir\\copy.txt", TRUE));  // reading is shared
  // Here the held file is the target, and writing is not shared; the copy made above is also the
  // file of the next step.
  EXPECT_FALSE(CopyFileW(u"C:\\dir\\copy.txt", u"C:\\dir\\file.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(a);

  // FILE_SHARE_DELETE lets the file go while it is open.
  a = Open(u"C:\\dir\\copy.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(DeleteFileW(u"C:\\dir\\copy.txt"));
  CloseHandle(a);
  // A closed handle no longer holds the file.
  EXPECT_TRUE(DeleteFileW(u"C:\\dir\\file.txt"));
}

TEST_F(FileTest, DuplicatedHandlesShareTheFileUntilTheLastCloses)
{
  HANDLE a = Open(u"C:\\dir\\file.txt", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  HANDLE b = nullptr;
  ASSERT_TRUE(DuplicateHandle(nullptr, a, nullptr, &b, 0, FALSE, 0));
  CloseHandle(a);
  // Closing the first handle frees nothing: the open lives on in b with its share mode 0, so even
  // a reader is refused.
  EXPECT_EQ(Open(u"C:\\dir\\file.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  char c;
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(b, &c, 1, &n, nullptr));
  EXPECT_EQ(c, 'h');
  CloseHandle(b);
  HANDLE again = Open(u"C:\\dir\\file.txt", GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(FileTest, FilePointerCarriesTheHighPart)
{
  HANDLE h = Open(u"C:\\dir\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  // 5 GiB: low part 0x40000000, high part 1.
  LONG high = 1;
  SetLastError(99);
  // The distance and the new position are both 64 bits in two halves: high goes in as the upper
  // half and comes back as the upper half of the result, the lower half being the return value.
  EXPECT_EQ(SetFilePointer(h, 0x40000000, &high, FILE_BEGIN), 0x40000000u);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  high = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 0x40000000u);
  EXPECT_EQ(high, 1);

  // The high part is signed: -4 GiB from here is 1 GiB.
  high = -1;
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 0x40000000u);
  EXPECT_EQ(high, 0);

  // A position whose low part is all ones is told from a failure by the last error.
  high = 1;
  SetLastError(99);
  // With a high part the low one is taken as unsigned: 1 and 0xFFFFFFFF make 0x1FFFFFFFF, not 4
  // GiB - 1.
  EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));

  // Without a high part the new position must fit in 32 bits; the pointer stays.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  LARGE_INTEGER pos{}, zero{};
  ASSERT_TRUE(SetFilePointerEx(h, zero, &pos, FILE_CURRENT));
  EXPECT_EQ(pos.QuadPart, 0x1FFFFFFFFLL);

  // Without a high part the distance is signed: -1 from the start is before it.
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LARGE_INTEGER back{};
  // 0x1FFFFFFFF - 0x200000000 = -1, one byte before the start.
  back.QuadPart = -0x200000000LL;
  EXPECT_FALSE(SetFilePointerEx(h, back, &pos, FILE_CURRENT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

  // The end of the file at 5 GiB (sparse), and its size in two halves.
  LARGE_INTEGER five{};
  five.QuadPart = 5LL << 30;
  ASSERT_TRUE(SetFilePointerEx(h, five, nullptr, FILE_BEGIN));
  // Sets the length to the pointer's position, which makes the empty file 5 GiB long without
  // writing data.
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x40000000u);
  EXPECT_EQ(sizeHigh, 1u);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5LL << 30);
  high = 0;
  // 5 GiB + 4 GiB - 16 = 0x23FFFFFF0: low half 0x3FFFFFF0, high half 2. Moving past the end is
  // allowed and does not change the size.
  EXPECT_EQ(SetFilePointer(h, -16, &high, FILE_END), 0x3FFFFFF0u);  // -16 with high 0 is +4 GiB-16
  EXPECT_EQ(high, 2);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 2u);
  CloseHandle(h);
}

TEST_F(FileTest, AttributesRoundTrip)
{
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\file.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\DIR\\SUB"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);

  // Read-only takes the write bit from owner, group and others alike, and FILE_ATTRIBUTE_NORMAL
  // below gives enough back to open for writing.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\dir\\file.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\file.txt") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(fs::status(root_ / "C/dir/file.txt").permissions() &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_EQ(Open(u"C:\\dir\\file.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The host itself would let this go, as deleting there depends on the folder's permissions and
  // not the file's; the refusal has to be made by the call.
  EXPECT_FALSE(DeleteFileW(u"C:\\dir\\file.txt"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\dir\\file.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\file.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  HANDLE h = Open(u"C:\\dir\\file.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  // The checks above need only permission bits; hidden, system and a cleared archive bit have no
  // such place and rest on extended attributes.
  if (!XattrsWork())
    GTEST_SKIP() << "the host file system keeps no extended attributes";
  // The archive bit shown at the start is gone because the file was set to NORMAL above, and that
  // has to be remembered.
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\file.txt"), FILE_ATTRIBUTE_NORMAL);
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesW(u"C:\\dir\\file.txt", kept | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\file.txt"), kept | FILE_ATTRIBUTE_READONLY);
  // The directory bit is not in the value passed, yet stays, since it tells what the entry is.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\dir\\sub", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\sub"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);

  // Attributes given at creation.
  h = Open(u"C:\\dir\\h.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));  // the creating handle still writes
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\h.txt"),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(Read("C/dir/h.txt"), "x");
}

// Programs are host files without ".exe"; their Windows names have it, so a
// look for "x.exe" finds the program "x" (not a plain file "x").
TEST_F(FileTest, AProgramAnswersForItsExeName)
{
  Write("C/bin/tool", "#!/bin/sh\n");
  // The execute permission is what makes this a program; notes below lacks it and so has no ".exe"
  // name.
  fs::permissions(root_ / "C/bin/tool", fs::perms::owner_all);
  Write("C/bin/notes", "text");
  // Rules out that the comparisons below pass with both sides invalid.
  EXPECT_NE(GetFileAttributesW(u"C:\\bin\\tool"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"C:\\bin\\tool.exe"), GetFileAttributesW(u"C:\\bin\\tool"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\BIN\\Tool.EXE"), GetFileAttributesW(u"C:\\bin\\tool"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\bin\\notes.exe"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\bin\\other.exe"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, TimesAndSizesOfFiles)
{
  HANDLE h = Open(u"C:\\dir\\file.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2020-01-02 03:04:05.5 UTC in 100-ns units since 1601.
  const uint64_t when = (1577934245ULL * 10000000ULL + 5000000ULL) + 116444736000000000ULL;
  FILETIME ft{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
  // The null arguments leave creation and access time out; only the last write time is set.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  FILETIME got{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(got.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(got.dwHighDateTime, ft.dwHighDateTime);
  CloseHandle(h);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"c:\\dir\\FILE.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, ft.dwHighDateTime);
  struct stat st {};
  ASSERT_EQ(::stat((root_ / "C/dir/file.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1577934245);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);

  // A folder opens for its times only with backup semantics.
  h = Open(u"C:\\dir", 0, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  // Opening this folder without the flag is refused, as the table of failures shows.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  CloseHandle(h);
}

TEST_F(FileTest, CopyFileKeepsOrRefusesTheTarget)
{
  Write("C/dir/other.txt", "other");
  EXPECT_FALSE(CopyFileW(u"C:\\dir\\file.txt", u"C:\\dir\\OTHER.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(Read("C/dir/other.txt"), "other");

  // The target is found without regard to case and overwritten in place, so no second file
  // differing only in case appears.
  ASSERT_TRUE(CopyFileW(u"C:\\dir\\file.txt", u"C:\\dir\\OTHER.txt", FALSE));
  EXPECT_EQ(Read("C/dir/other.txt"), "hello");  // the existing name, in its own case
  EXPECT_FALSE(fs::exists(root_ / "C/dir/OTHER.txt"));

  // A copy takes over the read-only attribute and the last write time of its source.
  ASSERT_TRUE(CopyFileW(u"C:\\ro.txt", u"C:\\dir\\sub\\ro copy.txt", TRUE));
  EXPECT_EQ(Read("C/dir/sub/ro copy.txt"), "ro");
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\sub\\ro copy.txt") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(fs::last_write_time(root_ / "C/dir/sub/ro copy.txt"), fs::last_write_time(root_ / "C/ro.txt"));

  // Refusing has to come before the target is emptied, or the file would lose its own content.
  EXPECT_FALSE(CopyFileW(u"C:\\dir\\file.txt", u"C:\\DIR\\FILE.TXT", FALSE));  // onto itself
  EXPECT_EQ(Read("C/dir/file.txt"), "hello");
  EXPECT_FALSE(CopyFileW(u"C:\\dir", u"C:\\dir2", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, MoveFileRenamesReplacesAndChangesCase)
{
  // The target name already matches a file, but that file is the source, so the move only changes
  // the case and is no clash.
  ASSERT_TRUE(MoveFileW(u"C:\\dir\\file.txt", u"C:\\dir\\FILE.TXT"));
  EXPECT_TRUE(fs::exists(root_ / "C/dir/FILE.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "C/dir/file.txt"));

  Write("C/dir/b.txt", "b");
  // The file is called FILE.TXT by now; the lower-case name still finds it and counts as taken
  // unless replacing is allowed.
  EXPECT_FALSE(MoveFileExW(u"C:\\dir\\b.txt", u"C:\\dir\\file.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(MoveFileExW(u"C:\\dir\\b.txt", u"C:\\dir\\file.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Read("C/dir/FILE.TXT"), "b");
  EXPECT_FALSE(fs::exists(root_ / "C/dir/b.txt"));

  EXPECT_FALSE(MoveFileExW(u"C:\\dir\\file.txt", u"C:\\ro.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(MoveFileExW(u"C:\\dir\\file.txt", u"C:\\dir\\x", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Folders move with what they hold.
  ASSERT_TRUE(MoveFileW(u"C:\\full", u"C:\\dir\\moved"));
  EXPECT_EQ(Read("C/dir/moved/keep.txt"), "k");
}

TEST_F(FileTest, FoldersAreMadeAndRemoved)
{
  ASSERT_TRUE(CreateDirectoryW(u"C:\\dir\\New", nullptr));
  EXPECT_TRUE(fs::is_directory(root_ / "C/dir/New"));
  ASSERT_TRUE(RemoveDirectoryW(u"c:\\DIR\\new"));
  EXPECT_FALSE(fs::exists(root_ / "C/dir/New"));
  // The ANSI variant reads the name in code page 1251.
  ASSERT_TRUE(CreateDirectoryA("C:\\dir\\\xCF\xF0\xE8\xE1\xEE\xF0", nullptr));
  EXPECT_TRUE(fs::is_directory(root_ / "C/dir/Прибор"));
}

TEST_F(FileTest, DeleteOnCloseRemovesTheFile)
{
  // The file can be seen until the last handle closes; there is only one here.
  HANDLE h = Open(u"C:\\dir\\tmp.bin", GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(fs::exists(root_ / "C/dir/tmp.bin"));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(root_ / "C/dir/tmp.bin"));
}

TEST_F(FileTest, DeviceNamesDoNotBecomeFiles)
{
  // OPEN_ALWAYS would create an ordinary missing file, so this shows that the form of the name
  // alone keeps it from the disk. The root and drive C are both checked for a stray file.
  HANDLE h = CreateFileW(u"QQQ9:", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE)
    CloseHandle(h);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);  // no such driver
  EXPECT_FALSE(fs::exists(root_ / "QQQ9:"));
  EXPECT_FALSE(fs::exists(root_ / "C/QQQ9:"));
}

TEST_F(FileTest, TemporaryFolderAndNames)
{
  WCHAR path[MAX_PATH];
  // On success the count leaves out the terminating null: 8 for "C:\Temp\". With too small a
  // buffer it is the size needed with the null, 9, and path must keep its text, as the calls below
  // use it.
  DWORD n = GetTempPathW(MAX_PATH, path);
  EXPECT_EQ(std::u16string(path), u"C:\\Temp\\");
  EXPECT_EQ(n, 8u);
  EXPECT_TRUE(fs::is_directory(root_ / "C/Temp"));
  EXPECT_EQ(GetTempPathW(3, path), 9u);

  WCHAR a[MAX_PATH], b[MAX_PATH];
  // Number 0 asks for a free name and creates the empty file, which keeps the second call from
  // giving the same one. Only three characters of the prefix are used: "~zip" becomes "~zi".
  UINT ua = GetTempFileNameW(path, u"~zip", 0, a);
  UINT ub = GetTempFileNameW(path, u"~zip", 0, b);
  ASSERT_NE(ua, 0u);
  ASSERT_NE(ub, 0u);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  std::u16string name(a);
  ASSERT_EQ(name.rfind(u"C:\\Temp\\~zi", 0), 0u) << win::Utf16ToUtf8(name);
  EXPECT_EQ(name.substr(name.size() - 4), u".TMP");
  EXPECT_TRUE(fs::exists(win::ToHostPath(name)));
  EXPECT_EQ(fs::file_size(win::ToHostPath(name)), 0u);

  // A given number only forms the name.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Temp", u"~", 0x1A2B, a), 0x1A2Bu);
  EXPECT_EQ(std::u16string(a), u"C:\\Temp\\~1A2B.TMP");
  EXPECT_FALSE(fs::exists(root_ / "C/Temp/~1A2B.TMP"));

  EXPECT_EQ(GetTempFileNameW(u"C:\\nowhere", u"~", 0, a), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

  // The ANSI variants, as the upload packer uses them.
  char temp[MAX_PATH];
  ASSERT_EQ(GetTempPathA(MAX_PATH, temp), 8u);
  std::string folder = std::string(temp) + "\xCF\xE0\xEF\xEA\xE0";  // "Папка" in 1251
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  char made[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(folder.c_str(), "~", 0, made), 0u);
  EXPECT_EQ(std::string(made).rfind(folder + "\\~", 0), 0u);
  // Creating the name must leave one file, and in the folder the code page 1251 bytes spell out.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "C/Temp/Папка"), {}), 1);

  // Last, because the machine kind changes the paths: here there is no drive letter, and "\Temp\"
  // is 6 characters.
  win::SetMachineKind(win::MachineKind::Instrument);
  EXPECT_EQ(GetTempPathW(MAX_PATH, path), 6u);
  EXPECT_EQ(std::u16string(path), u"\\Temp\\");
}

TEST_F(FileTest, FreeDiskSpace)
{
  ULARGE_INTEGER avail{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\DIR", &avail, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  // What the caller may use can be less than what is free, as a file system may keep a reserve.
  EXPECT_LE(avail.QuadPart, free.QuadPart);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  EXPECT_TRUE(GetDiskFreeSpaceExW(nullptr, &avail, nullptr, nullptr));  // the current directory

  EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\Removable Disk", &avail, &total, &free));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\dir\\file.txt", &avail, &total, &free));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(FileTest, RunTimeStreamsUseTheMapping)
{
  FILE* f = _wfopen(u"c:\\DIR\\File.TXT", u"rb");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
  EXPECT_EQ(std::string(buf), "hello");
  std::fclose(f);

  // The ccs part is accepted, and the text comes out as plain bytes: no byte order mark and no
  // carriage return before the line feed.
  f = _wfopen(u"C:\\dir\\sub\\Out.csv", u"wt, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  std::fputs("a;b\n", f);
  std::fclose(f);
  EXPECT_EQ(Read("C/dir/sub/Out.csv"), "a;b\n");

  // errno keeps old values, so it is cleared to be sure the code comes from this call.
  errno = 0;
  EXPECT_EQ(_wfopen(u"C:\\nodir\\x.txt", u"wb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(_wfopen(u"C:\\dir\\a|b", u"wb"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_wfopen(u"C:\\dir\\file.txt", u"q"), nullptr);

  EXPECT_EQ(_wmkdir(u"C:\\dir\\Made"), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "C/dir/Made"));
  EXPECT_EQ(_wrename(u"C:\\dir\\SUB\\out.csv", u"C:\\dir\\made\\moved.csv"), 0);
  EXPECT_EQ(Read("C/dir/Made/moved.csv"), "a;b\n");
  // Unlike the host's rename, which would replace the target, this one refuses a taken name.
  EXPECT_EQ(_wrename(u"C:\\dir\\made\\moved.csv", u"C:\\dir\\file.txt"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(_wremove(u"C:\\DIR\\MADE\\MOVED.CSV"), 0);
  EXPECT_FALSE(fs::exists(root_ / "C/dir/Made/moved.csv"));
  // Refused for the file's own read-only state, which the host's remove would not look at.
  EXPECT_EQ(_wremove(u"C:\\ro.txt"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_wremove(u"C:\\dir\\gone"), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
