// Interfaces are called by slot: the layouts of the tables and of the
// structures that cross between libraries are those of the originals.
#include <cstddef>

#include "ComFixture.h"
#include "win/ComPtr.h"
#include "win/ocidl.h"
#include "win/propidl.h"
#include "win/shobjidl.h"

namespace {

using win::com::Ptr;

// The function in slot `index` of an interface's table.
template <class Fn, class I>
Fn Slot(I* object, size_t index)
{
  void** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<Fn>(table[index]);
}

TEST(Layout, StructuresHaveTheOriginalsSizes)
{
  EXPECT_EQ(sizeof(GUID), 16u);
  EXPECT_EQ(sizeof(VARIANT), 24u);
  EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
  EXPECT_EQ(sizeof(DECIMAL), 16u);
  EXPECT_EQ(sizeof(PROPVARIANT), 24u);
  EXPECT_EQ(offsetof(PROPVARIANT, pwszVal), 8u);
  EXPECT_EQ(sizeof(DISPPARAMS), 24u);
  EXPECT_EQ(sizeof(CONNECTDATA), 16u);
}

TEST_F(ComTest, StreamSlotsAreInTheOriginalsOrder)
{
  Ptr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.Out()), S_OK);
  // ISequentialStream::Write is slot 4, IStream::Stat slot 12.
  using Write = HRESULT (*)(IStream*, const void*, ULONG, ULONG*);
  using Stat = HRESULT (*)(IStream*, STATSTG*, DWORD);
  using AddRef = ULONG (*)(IStream*);
  ULONG n = 0;
  ASSERT_EQ(Slot<Write>(s.Get(), 4)(s.Get(), "abc", 3, &n), S_OK);
  STATSTG stat{};
  ASSERT_EQ(Slot<Stat>(s.Get(), 12)(s.Get(), &stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 3u);
  EXPECT_EQ(Slot<AddRef>(s.Get(), 1)(s.Get()), 2u);
  s->Release();
}

TEST_F(ComTest, ShellLinkSlotsAreInTheOriginalsOrder)
{
  Ptr<IShellLinkW> link;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid()), S_OK);
  // SetPath is the last slot (20), GetPath the first after IUnknown (3),
  // SetDescription 7, GetDescription 6.
  using SetText = HRESULT (*)(IShellLinkW*, LPCWSTR);
  using GetPath = HRESULT (*)(IShellLinkW*, LPWSTR, int, WIN32_FIND_DATAW*, DWORD);
  using GetText = HRESULT (*)(IShellLinkW*, LPWSTR, int);
  ASSERT_EQ(Slot<SetText>(link.Get(), 20)(link.Get(), u"C:\\Program Files\\lumivex.exe"), S_OK);
  ASSERT_EQ(Slot<SetText>(link.Get(), 7)(link.Get(), u"lumivex"), S_OK);
  WCHAR text[MAX_PATH];
  ASSERT_EQ(Slot<GetPath>(link.Get(), 3)(link.Get(), text, MAX_PATH, nullptr, 0), S_OK);
  EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\lumivex.exe");
  ASSERT_EQ(Slot<GetText>(link.Get(), 6)(link.Get(), text, MAX_PATH), S_OK);
  EXPECT_EQ(std::u16string(text), u"lumivex");

  // IPersistFile: GetClassID (IPersist) is slot 3, Save slot 6.
  auto file = link.As<IPersistFile>();
  ASSERT_TRUE(file);
  using GetClassId = HRESULT (*)(IPersistFile*, CLSID*);
  CLSID clsid{};
  ASSERT_EQ(Slot<GetClassId>(file.Get(), 3)(file.Get(), &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ShellLink);
  using IsDirty = HRESULT (*)(IPersistFile*);
  EXPECT_EQ(Slot<IsDirty>(file.Get(), 4)(file.Get()), S_OK);
}

}  // namespace
