// Memory and file streams.
#include <fstream>

#include "ComFixture.h"
#include "win/ComPtr.h"
#include "win/heap.h"

namespace {

using win::com::Ptr;

// Runs one sequence of writes, reads, seeks and resizing over a memory stream and a file stream,
// then checks what is particular to each. The shared sequence leaves exactly "01ab" in the stream,
// and both tests rely on that when they look at the global block or the file behind it. The seek
// helper expects success and returns the new position, so the one seek that must fail calls the
// stream directly.
ULONGLONG Seek(IStream* s, LONGLONG move, DWORD origin)
{
  LARGE_INTEGER m;
  m.QuadPart = move;
  ULARGE_INTEGER at{};
  EXPECT_EQ(s->Seek(m, origin, &at), S_OK);
  return at.QuadPart;
}

// What every stream must do: grow by writing, read back, seek, stat.
void ReadWriteSeek(IStream* s)
{
  ULONG n = 0;
  ASSERT_EQ(s->Write("0123456789", 10, &n), S_OK);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(Seek(s, -4, STREAM_SEEK_CUR), 6u);
  char buffer[16] = {};
  // The count is checked and not the result, since a short read may report S_OK or S_FALSE.
  s->Read(buffer, sizeof buffer, &n);
  EXPECT_EQ(n, 4u);  // only what is left
  EXPECT_EQ(std::string(buffer, n), "6789");
  EXPECT_EQ(Seek(s, 2, STREAM_SEEK_SET), 2u);
  ASSERT_EQ(s->Write("ab", 2, &n), S_OK);
  // Writing in the middle replaces bytes and does not insert: the content is now "01ab456789",
  // still ten long.
  EXPECT_EQ(Seek(s, 0, STREAM_SEEK_END), 10u);
  STATSTG stat{};
  ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  EXPECT_EQ(stat.cbSize.QuadPart, 10u);
  ULARGE_INTEGER size;
  size.QuadPart = 4;
  ASSERT_EQ(s->SetSize(size), S_OK);
  // Cutting to four bytes leaves the position at 10, beyond the end, so a read without this seek
  // would find nothing.
  Seek(s, 0, STREAM_SEEK_SET);
  s->Read(buffer, sizeof buffer, &n);
  EXPECT_EQ(std::string(buffer, n), "01ab");
  LARGE_INTEGER back;
  back.QuadPart = -1;
  EXPECT_EQ(s->Seek(back, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
}

TEST_F(ComTest, MemoryStreamOverGlobalMemory)
{
  Ptr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.Out()), S_OK);
  ReadWriteSeek(s.Get());
  HGLOBAL block = nullptr;
  // This is the stream's own block and not a copy. The stream was created to free it, so the test
  // only locks and unlocks it.
  ASSERT_EQ(GetHGlobalFromStream(s.Get(), &block), S_OK);
  auto* bytes = static_cast<const char*>(GlobalLock(block));
  // The length is given because the stream wrote no terminator.
  EXPECT_EQ(std::string(bytes, 4), "01ab");
  GlobalUnlock(block);

  // A caller's block keeps living after the stream when asked.
  HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(mine), "xyz", 3);
  GlobalUnlock(mine);
  Ptr<IStream> over;
  ASSERT_EQ(CreateStreamOnHGlobal(mine, FALSE, over.Out()), S_OK);
  char buffer[4] = {};
  ULONG n = 0;
  over->Read(buffer, 4, &n);
  EXPECT_EQ(std::string(buffer, n), "xyz");
  // The stream goes first; the size and the successful GlobalFree then show that the block
  // outlived it.
  over.Reset();
  EXPECT_EQ(GlobalSize(mine), 3u);
  EXPECT_EQ(GlobalFree(mine), nullptr);

  // A file stream is no memory stream.
  Ptr<IStream> file;
  ASSERT_EQ(SHCreateStreamOnFileEx(u"C:\\x.bin", STGM_CREATE | STGM_READWRITE, 0, TRUE, nullptr, file.Out()), S_OK);
  EXPECT_EQ(GetHGlobalFromStream(file.Get(), &block), E_INVALIDARG);
}

TEST_F(ComTest, FileStreamOverTheMachinesFiles)
{
  Ptr<IStream> missing;
  // A missing folder and a missing file give different errors; C:\Data was never made.
  EXPECT_EQ(SHCreateStreamOnFileW(u"C:\\Data\\none.sor", STGM_READ, missing.Out()),
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(SHCreateStreamOnFileW(u"C:\\none.sor", STGM_READ, missing.Out()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  Ptr<IStream> s;
  ASSERT_EQ(SHCreateStreamOnFileEx(u"C:\\trace.sor", STGM_CREATE | STGM_READWRITE, 0, TRUE, nullptr, s.Out()), S_OK);
  ReadWriteSeek(s.Get());
  ASSERT_EQ(s->Commit(STGC_DEFAULT), S_OK);
  STATSTG stat{};
  ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"trace.sor");
  // Only STATFLAG_DEFAULT returns an allocated name to free; the shared sequence asks for none.
  CoTaskMemFree(stat.pwcsName);
  // Closes the file before it is read from the host and opened again below.
  s.Reset();
  std::ifstream in(machine_.Root() / "C" / "trace.sor", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "01ab");

  // Read-only: writing is refused.
  ASSERT_EQ(SHCreateStreamOnFileW(u"C:\\trace.sor", STGM_READ, s.Out()), S_OK);
  ULONG n = 0;
  EXPECT_EQ(s->Write("x", 1, &n), STG_E_ACCESSDENIED);
  // Copying one stream into another.
  Ptr<IStream> memory;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, memory.Out()), S_OK);
  ULARGE_INTEGER all, read{}, written{};
  all.QuadPart = 100;
  // The refused write did not move the position, so the copy starts at 0. It asks for 100 bytes,
  // stops at the end after 4 and still succeeds.
  ASSERT_EQ(s->CopyTo(memory.Get(), all, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 4u);
  EXPECT_EQ(written.QuadPart, 4u);
}

}  // namespace
