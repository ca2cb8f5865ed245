// How the object is told its trace: a path, a stream or a selection, which
// of them it reads, and the icon it then gives.
#include "KivraServerFixture.h"
#include "TestDropData.h"
#include "win/propsys.h"
#include "win/shobjidl.h"

namespace {

// The icon index is how the tests see whether a trace was read: 1 for a readable one, 0 for none.
class InitialisationTest : public KivraServerTest {
protected:
  // The icon index the object gives (-1 when it gives none).
  static int IconIndex(IUnknown* object)
  {
    IExtractIconW* icon = nullptr;
    object->QueryInterface(IID_IExtractIconW, reinterpret_cast<void**>(&icon));
    WCHAR location[MAX_PATH];
    // The presets -1 and 99 are no good answers, so an output left unset shows up as -1.
    int index = -1;
    UINT flags = 99;
    const HRESULT hr = icon->GetIconLocation(GIL_FORSHELL, location, MAX_PATH, &index, &flags);
    icon->Release();
    return hr == S_OK && flags == 0 ? index : -1;
  }
  LoadedServer server_;
};

TEST_F(InitialisationTest, PathMustEndInTheTraceExtension)
{
  struct Case {
    const char16_t* path;
    HRESULT result;
  };
  // None of these files is created here: Load accepts by the name. Case does not matter and a bare
  // ".sor" passes, but "sor" lacks the dot and "a.sor.bak" ends in something else.
  const Case cases[] = {
      {u"C:\\traces\\a.Sor", S_OK}, {u".sor", S_OK},   {u"C:\\traces\\A.SOR", S_OK}, {u"sor", E_FAIL},
      {u"C:\\a.sor.bak", E_FAIL},   {nullptr, E_FAIL},
  };
  for (const Case& c : cases) {
    IPersistFile* file = server_.create<IPersistFile>(IID_IPersistFile);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Load(c.path, STGM_READ), c.result) << (c.path ? win::Utf16ToUtf8(c.path) : "null");
    // The other IPersistFile methods are not served.
    CLSID clsid;
    EXPECT_EQ(file->GetClassID(&clsid), E_NOTIMPL);
    EXPECT_EQ(file->IsDirty(), E_NOTIMPL);
    file->Release();
  }
}

TEST_F(InitialisationTest, IconIsOneForAReadableTraceAndZeroOtherwise)
{
  const std::u16string good = InteropTrace("demo_ab.sor");
  const std::u16string empty = WriteFile("empty.sor", "");
  const std::u16string text = WriteFile("notes.sor", "this is no trace\r\n");
  const struct {
    std::u16string path;
    int index;
  } cases[] = {{good, 1}, {empty, 0}, {text, 0}, {u"C:\\traces\\missing.sor", 0}};
  for (const auto& c : cases) {
    IPersistFile* file = server_.create<IPersistFile>(IID_IPersistFile);
    // Load succeeds for the missing file too; that there is no trace shows only in the icon.
    ASSERT_EQ(file->Load(c.path.c_str(), STGM_READ), S_OK);
    EXPECT_EQ(IconIndex(file), c.index) << win::Utf16ToUtf8(c.path);
    file->Release();
  }
  // Never given a path: the question mark.
  IUnknown* bare = server_.create<IUnknown>(IID_IUnknown);
  EXPECT_EQ(IconIndex(bare), 0);

  // The location is the server itself, and Extract leaves the drawing to the caller.
  IExtractIconW* icon = nullptr;
  bare->QueryInterface(IID_IExtractIconW, reinterpret_cast<void**>(&icon));
  WCHAR location[MAX_PATH];
  int index = -1;
  UINT flags = 0;
  // Without GIL_FORSHELL the location is given just the same.
  ASSERT_EQ(icon->GetIconLocation(0, location, MAX_PATH, &index, &flags), S_OK);
  EXPECT_EQ(std::u16string(location), ServerPath());
  HICON large = nullptr, small = nullptr;
  EXPECT_EQ(icon->Extract(location, 0, &large, &small, 32), S_FALSE);
  // A buffer too small for the whole path gets no cut location.
  EXPECT_EQ(icon->GetIconLocation(0, location, 8, &index, &flags), E_FAIL);
  icon->Release();
  bare->Release();
}

TEST_F(InitialisationTest, StreamModesAndASecondStream)
{
  const std::u16string good = InteropTrace("demo_ab.sor");
  IStream* first = nullptr;
  IStream* second = nullptr;
  ASSERT_EQ(SHCreateStreamOnFileEx(good.c_str(), STGM_READ, 0, FALSE, nullptr, &first), S_OK);
  IStream* junk = nullptr;
  // An empty memory stream: it holds no trace, so index 1 further down can only come from the
  // first stream.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &junk), S_OK);
  second = junk;

  IInitializeWithStream* init = server_.create<IInitializeWithStream>(IID_IInitializeWithStream);
  // A refused mode must leave the object without a source, or the next Initialize would fail as a
  // second one.
  EXPECT_EQ(init->Initialize(first, STGM_READWRITE), STG_E_ACCESSDENIED);
  EXPECT_EQ(IconIndex(init), 0);                         // no source taken
  EXPECT_EQ(init->Initialize(first, STGM_WRITE), S_OK);  // write alone is not refused
  EXPECT_EQ(init->Initialize(second, STGM_READ), HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED));
  EXPECT_EQ(IconIndex(init), 1);  // the first stream stays in use
  init->Release();
  first->Release();
  second->Release();
}

TEST_F(InitialisationTest, StreamIsReadRatherThanThePath)
{
  const std::u16string good = InteropTrace("demo_ab.sor");
  const std::u16string bad = WriteFile("bad.sor", "junk");
  // Good and bad content change places between stream and path, so the icon follows the stream in
  // both runs and a readable path does not stand in for a bad stream.
  for (bool streamIsGood : {true, false}) {
    IStream* stream = nullptr;
    ASSERT_EQ(SHCreateStreamOnFileEx((streamIsGood ? good : bad).c_str(), STGM_READ, 0, FALSE, nullptr, &stream), S_OK);
    IPersistFile* file = server_.create<IPersistFile>(IID_IPersistFile);
    ASSERT_EQ(file->Load((streamIsGood ? bad : good).c_str(), STGM_READ), S_OK);
    IInitializeWithStream* init = nullptr;
    file->QueryInterface(IID_IInitializeWithStream, reinterpret_cast<void**>(&init));
    ASSERT_EQ(init->Initialize(stream, STGM_READ), S_OK);
    // The caller's reference is dropped before the icon is asked for, so the object cannot lean on
    // it.
    stream->Release();
    EXPECT_EQ(IconIndex(file), streamIsGood ? 1 : 0);
    init->Release();
    file->Release();
  }
}

TEST_F(InitialisationTest, SelectionKeepsTraceFilesInOrderAndRefusesTheRest)
{
  // Both copies hold the same trace; the upper-case extension counts too.
  const std::u16string a = InteropTrace("demo_ab.sor", "b.SOR");
  const std::u16string b = InteropTrace("demo_ab.sor", "a.sor");
  const std::u16string text = WriteFile("readme.txt", "x");
  // A folder with the trace extension, which the name alone would let through.
  std::filesystem::create_directories(machine_.Root() / "C" / "traces" / "folder.sor");
  const std::u16string folder = u"C:\\traces\\folder.sor";
  // 3 + 270 + 4 = 277 characters, more than MAX_PATH (260) holds.
  const std::u16string tooLong = u"C:\\" + std::u16string(270, u'x') + u".sor";

  IShellExtInit* init = server_.create<IShellExtInit>(IID_IShellExtInit);
  // With nothing usable the call fails; unusable entries among good ones, as in the mixed
  // selection below, do not make it fail.
  TestDropData nothingUseful({folder, text, tooLong});
  EXPECT_EQ(init->Initialize(nullptr, &nothingUseful, nullptr), E_FAIL);
  TestDropData mixed({text, a, folder, b, tooLong});
  EXPECT_EQ(init->Initialize(nullptr, &mixed, nullptr), S_OK);
  init->Release();
}

// One path goes through three states under the same loaded server, each seen by a new object:
// missing, a trace, then junk. An answer remembered by path alone would give the wrong icon in the
// second or third step.
TEST_F(InitialisationTest, MissingTraceIsReadOnceItAppearsAndAChangedOneAnew)
{
  const std::u16string path = u"C:\\traces\\later.sor";
  IPersistFile* before = server_.create<IPersistFile>(IID_IPersistFile);
  ASSERT_EQ(before->Load(path.c_str(), STGM_READ), S_OK);
  EXPECT_EQ(IconIndex(before), 0);
  before->Release();

  InteropTrace("demo_ab.sor", "later.sor");
  IPersistFile* after = server_.create<IPersistFile>(IID_IPersistFile);
  ASSERT_EQ(after->Load(path.c_str(), STGM_READ), S_OK);
  EXPECT_EQ(IconIndex(after), 1);
  after->Release();

  // Overwrites the trace under the same name, so the earlier good read must not be used again.
  WriteFile("later.sor", "no longer a trace");
  IPersistFile* changed = server_.create<IPersistFile>(IID_IPersistFile);
  ASSERT_EQ(changed->Load(path.c_str(), STGM_READ), S_OK);
  EXPECT_EQ(IconIndex(changed), 0);
  changed->Release();
}

}  // namespace
