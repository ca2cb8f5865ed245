// The class factory and the object: features, interface order, refused
// interfaces and aggregation, and when the library may be unloaded.
#include "KivraServerFixture.h"
#include "win/ocidl.h"
#include "win/oleidl.h"
#include "win/propsys.h"
#include "win/shobjidl.h"
#include "win/thumbcache.h"

namespace {

// Loads the server library by its path and calls its class factory and object directly through COM
// interfaces. The checks follow COM's rules: one identity for all interfaces, defined errors for
// refused requests, and a count of live references that decides whether the library may go. Each
// reference taken must be released before the LoadedServer leaves scope, because its destructor
// frees the library that holds the objects' code. The last test calls through raw table slots, so
// it also fixes the order of the methods.
class ObjectTest : public KivraServerTest {};

TEST_F(ObjectTest, FreshObjectReportsMask223)
{
  LoadedServer server;
  IKivraShellExt* ext = server.create<IKivraShellExt>(IID_IKivraShellExt);
  ASSERT_NE(ext, nullptr);
  // -1 has every bit set, so a call that returned S_OK without writing the mask would fail both
  // checks below.
  int features = -1;
  EXPECT_EQ(ext->GetSupportedFeatures(&features), S_OK);
  // 223 is 255 - 32, or 128 + 64 + 16 + 8 + 4 + 2 + 1: the low eight bits but for 32, which the
  // next line checks by itself.
  EXPECT_EQ(features, 223);
  EXPECT_EQ(features & 32, 0);
  ext->Release();
}

TEST_F(ObjectTest, EveryListedInterfaceIsOneObjectAndOthersAreRefused)
{
  LoadedServer server;
  IUnknown* object = server.create<IUnknown>(IID_IUnknown);
  ASSERT_NE(object, nullptr);
  const IID answered[] = {IID_IKivraShellExt,     IID_IShellExtInit,
                          IID_IPersistFile,       IID_IInitializeWithStream,
                          IID_IQueryInfo,         IID_IShellPropSheetExt,
                          IID_IExtractIconW,      IID_IExtractImage,
                          IID_IThumbnailProvider, IID_IPreviewHandler,
                          IID_IOleWindow,         IID_IObjectWithSite,
                          IID_IColumnProvider,    IID_IPropertyStoreCapabilities,
                          IID_IPropertyStore};
  // Every interface is asked for from the object, and then IUnknown is asked for from that
  // interface. Under COM's identity rule both ways must end at the same pointer, even where the
  // interface pointers themselves differ.
  for (size_t i = 0; i < std::size(answered); ++i) {
    SCOPED_TRACE(i);
    IUnknown* part = nullptr;
    ASSERT_EQ(object->QueryInterface(answered[i], reinterpret_cast<void**>(&part)), S_OK);
    // Each part's IUnknown is the object's.
    IUnknown* identity = nullptr;
    ASSERT_EQ(part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, object);
    // Both queries took a reference. Leaving one out would keep the final Release at the end of
    // the test from returning 0.
    identity->Release();
    part->Release();
  }
  // IUnknown is the first entry's pointer.
  IKivraShellExt* first = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IKivraShellExt, reinterpret_cast<void**>(&first)), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(first), object);
  first->Release();

  // The start value is not null, so the null check proves that a refused query clears the pointer.
  // IPersist is refused although IPersistFile, which derives from it, is answered.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(IID_IPersist, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  // A count of 0 shows that the queries above are balanced and that the refused ones took no
  // reference.
  EXPECT_EQ(object->Release(), 0u);
}

TEST_F(ObjectTest, FactoryRefusesAggregationNullPointersAndForeignClasses)
{
  LoadedServer server;
  IClassFactory* factory = nullptr;
  ASSERT_EQ(server.getClassObject(CLSID_KivraShellExt, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // Any live IUnknown will do as the outer object; it is never really aggregated.
  IUnknown* outer = server.create<IUnknown>(IID_IUnknown);
  void* object = reinterpret_cast<void*>(1);
  // IUnknown is the one interface that COM allows to be requested when aggregating, so the refusal
  // is due to the outer object and not to the interface.
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, &object), E_NOINTERFACE);
  outer->Release();
  factory->Release();

  // An interface id stands in the place of the class id here, as a class this server does not
  // have.
  EXPECT_EQ(server.getClassObject(IID_IUnknown, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(server.getClassObject(CLSID_KivraShellExt, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ObjectTest, LibraryStaysWhileObjectsFactoriesOrServerLocksLive)
{
  LoadedServer server;
  // This is the baseline: a library just loaded has nothing alive. S_FALSE is a success code as
  // well, so the answers below are compared exactly and not with SUCCEEDED.
  EXPECT_EQ(server.canUnloadNow(), S_OK);

  IUnknown* object = server.create<IUnknown>(IID_IUnknown);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(server.canUnloadNow(), S_FALSE);
  object->Release();
  EXPECT_EQ(server.canUnloadNow(), S_OK);

  // The module's cached factory does not hold it; a caller's reference does.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(server.getClassObject(CLSID_KivraShellExt, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(server.canUnloadNow(), S_FALSE);
  // The lock belongs to the server and not to this factory pointer. After the Release it is the
  // only thing left that holds the library, which is what the next check isolates.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(server.canUnloadNow(), S_FALSE);
  // The earlier pointer was released, so a new one is needed to take the lock off. The lock and
  // this reference must both be gone before the answer is S_OK again.
  ASSERT_EQ(server.getClassObject(CLSID_KivraShellExt, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(server.canUnloadNow(), S_OK);
}

TEST_F(ObjectTest, CoFreeUnusedLibrariesKeepsTheServerWhileAnObjectLives)
{
  LoadedServer server;
  // CoCreateInstance finds the library through the registry, while the tests above go straight to
  // the loaded module. That makes registration a precondition here.
  ASSERT_EQ(server.registerServer(), S_OK);
  IKivraShellExt* ext = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_KivraShellExt, nullptr, CLSCTX_INPROC_SERVER, IID_IKivraShellExt,
                             reinterpret_cast<void**>(&ext)),
            S_OK);
  CoFreeUnusedLibraries();
  int features = 0;
  EXPECT_EQ(ext->GetSupportedFeatures(&features), S_OK);  // still mapped
  EXPECT_EQ(features, 223);
  ext->Release();
  CoFreeUnusedLibraries();
  // The LoadedServer has its own load of the library, so this export can still be called after COM
  // has let go of its load.
  EXPECT_EQ(server.canUnloadNow(), S_OK);
}

// The function in slot `index` of an interface's table.
template <class Fn, class I>
Fn Slot(I* object, size_t index)
{
  // An interface pointer leads to a pointer to its function table. Slots 0 to 2 are those of
  // IUnknown, so an interface derived directly from it has its first own method in slot 3. The
  // object is passed by hand as the first argument.
  void** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<Fn>(table[index]);
}

TEST_F(ObjectTest, FileManagerCallsReachTheMethodsByTheOriginalsSlots)
{
  LoadedServer server;
  IUnknown* object = server.create<IUnknown>(IID_IUnknown);
  ASSERT_NE(object, nullptr);

  IKivraShellExt* ext = nullptr;
  object->QueryInterface(IID_IKivraShellExt, reinterpret_cast<void**>(&ext));
  int features = 0;
  EXPECT_EQ(Slot<HRESULT (*)(IKivraShellExt*, int*)>(ext, 3)(ext, &features), S_OK);
  EXPECT_EQ(features, 223);
  ext->Release();

  IPersistFile* file = nullptr;
  object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  // IPersistFile has the method of IPersist in slot 3 and IsDirty in slot 4, which puts Load in
  // slot 5. This test creates neither file, so the two answers depend on the name: .txt is refused
  // and .sor accepted.
  EXPECT_EQ(Slot<HRESULT (*)(IPersistFile*, LPCOLESTR, DWORD)>(file, 5)(file, u"C:\\traces\\x.txt", 0), E_FAIL);
  EXPECT_EQ(Slot<HRESULT (*)(IPersistFile*, LPCOLESTR, DWORD)>(file, 5)(file, u"C:\\traces\\x.sor", 0), S_OK);
  file->Release();

  IPropertyStore* store = nullptr;
  object->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store));
  DWORD count = 0;
  EXPECT_EQ(Slot<HRESULT (*)(IPropertyStore*, DWORD*)>(store, 3)(store, &count), S_OK);
  EXPECT_EQ(count, 41u);
  PROPERTYKEY key = {};
  // Index 40 is the last of the 41 keys, as the index starts at 0.
  EXPECT_EQ(Slot<HRESULT (*)(IPropertyStore*, DWORD, PROPERTYKEY*)>(store, 4)(store, 40, &key), S_OK);
  EXPECT_EQ(key.pid, 507u);
  EXPECT_EQ(Slot<HRESULT (*)(IPropertyStore*)>(store, 7)(store), STG_E_ACCESSDENIED);  // Commit
  store->Release();

  IColumnProvider* columns = nullptr;
  object->QueryInterface(IID_IColumnProvider, reinterpret_cast<void**>(&columns));
  SHCOLUMNINFO info = {};
  // Initialize takes slot 3, so GetColumnInfo is slot 4, and its index 0 is the first column.
  EXPECT_EQ(Slot<HRESULT (*)(IColumnProvider*, DWORD, SHCOLUMNINFO*)>(columns, 4)(columns, 0, &info), S_OK);
  EXPECT_EQ(std::u16string(info.wszTitle), u"SOR: Date and time");
  columns->Release();

  IQueryInfo* tip = nullptr;
  object->QueryInterface(IID_IQueryInfo, reinterpret_cast<void**>(&tip));
  DWORD flags = 0;
  EXPECT_EQ(Slot<HRESULT (*)(IQueryInfo*, DWORD*)>(tip, 4)(tip, &flags), E_NOTIMPL);  // GetInfoFlags
  tip->Release();

  IExtractIconW* icon = nullptr;
  object->QueryInterface(IID_IExtractIconW, reinterpret_cast<void**>(&icon));
  // S_FALSE is this interface's way of telling the caller to extract the icon itself from the
  // location it was given.
  EXPECT_EQ((Slot<HRESULT (*)(IExtractIconW*, LPCWSTR, UINT, HICON*, HICON*, UINT)>(icon, 4)(icon, u"", 0, nullptr,
                                                                                             nullptr, 0)),
            S_FALSE);  // Extract
  icon->Release();
  object->Release();
}

}  // namespace
