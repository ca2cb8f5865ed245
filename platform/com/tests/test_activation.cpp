// Activation through the classes registry: creation by CLSID and ProgID,
// the errors of a missing class or library, reference counts and unloading.
#include <dlfcn.h>

#include <thread>

#include "../tests/sample_server/SampleServer.h"
#include "ComFixture.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/ComPtr.h"
#include "win/module.h"

namespace {

using win::com::Ptr;

// Drives the sample server from registration to unloading and checks the result code at each
// stage, then covers apartments, GUID text and the task allocator. The ComTest cases start with an
// empty registry, so a class exists there only after RegisterSample or a hand-written
// InprocServer32 key. Whether the library is in the process is asked of the dynamic loader through
// SampleLoaded, not of COM. The Apartments case is a plain TEST because it needs a thread that has
// not yet entered an apartment, and it sets up its own hive.
bool SampleLoaded()
{
  // With RTLD_NOLOAD dlopen loads nothing and returns a handle only if the library is already
  // present. That handle counts as a reference, so it is closed again; otherwise the probe itself
  // would keep the server loaded.
  void* h = dlopen(SAMPLE_SERVER_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (h)
    dlclose(h);
  return h != nullptr;
}

TEST_F(ComTest, UnregisteredClassIsClassNotRegistered)
{
  Ptr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u"Sample.Counter", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"Excel.Application", &clsid), CO_E_CLASSSTRING);
  // The class is still unregistered here, so E_POINTER shows that the null output pointer is
  // reported ahead of the failed lookup.
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ComTest, RegisteredServerIsCreatedByClsidAndProgId)
{
  RegisterSample();
  // What self-registration wrote, read through HKEY_CLASSES_ROOT.
  LPOLESTR progId = nullptr;
  // The class maps back to its versioned name, not to the version-independent one. The string
  // comes from the task allocator and is the caller's to free.
  ASSERT_EQ(ProgIDFromCLSID(CLSID_SampleCounter, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"Sample.Counter.1");
  CoTaskMemFree(progId);

  CLSID byVersion{}, byName{}, byString{};
  ASSERT_EQ(CLSIDFromProgID(u"Sample.Counter.1", &byVersion), S_OK);
  ASSERT_EQ(CLSIDFromProgID(u"sample.counter", &byName), S_OK);  // names ignore case
  ASSERT_EQ(CLSIDFromString(u"Sample.Counter", &byString), S_OK);
  EXPECT_EQ(byVersion, CLSID_SampleCounter);
  EXPECT_EQ(byName, CLSID_SampleCounter);
  EXPECT_EQ(byString, CLSID_SampleCounter);

  // Without its own CLSID key a version-independent name follows CurVer.
  ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Sample.Counter\\CLSID"), ERROR_SUCCESS);
  // The lookup now has to go from Sample.Counter through its CurVer value to Sample.Counter.1, and
  // take the CLSID from there.
  CLSID viaCurVer{};
  ASSERT_EQ(CLSIDFromProgID(u"Sample.Counter", &viaCurVer), S_OK);
  EXPECT_EQ(viaCurVer, CLSID_SampleCounter);

  Ptr<ICounter> counter;
  ASSERT_EQ(CoCreateInstance(byName, nullptr, CLSCTX_ALL, __uuidof(ICounter), counter.OutVoid()), S_OK);
  LONG value = 0;
  ASSERT_EQ(counter->Increment(5, &value), S_OK);
  EXPECT_EQ(value, 5);
  // The object answers the interfaces it has, and no others.
  EXPECT_TRUE(counter.As<IDispatch>());
  EXPECT_TRUE(counter.As<IConnectionPointContainer>());
  EXPECT_FALSE(counter.As<IStream>());
  // The second pointer takes a detour through IDispatch, so equality shows that the route to
  // IUnknown does not matter.
  Ptr<IUnknown> a = counter.As<IUnknown>(), b = counter.As<IDispatch>().As<IUnknown>();
  EXPECT_EQ(a.Get(), b.Get());  // one identity
}

TEST_F(ComTest, ServerStaysLoadedWhileUsedAndGoesWhenUnused)
{
  RegisterSample();
  // RegisterSample loads the library and frees it again, so the checks below start from an
  // unloaded server.
  ASSERT_FALSE(SampleLoaded());
  Ptr<ICounter> counter;
  ASSERT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ICounter), counter.OutVoid()),
            S_OK);
  EXPECT_TRUE(SampleLoaded());
  // Reference counts: AddRef and Release give the new count.
  EXPECT_EQ(counter->AddRef(), 2u);
  // Back to 1, the reference held by counter, so the Reset further down destroys the object.
  EXPECT_EQ(counter->Release(), 1u);

  CoFreeUnusedLibraries();
  EXPECT_TRUE(SampleLoaded()) << "an object is alive";

  // A locked server stays too, with no object.
  Ptr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_SampleCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.OutVoid()),
            S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  // With the last object gone, the lock and the factory pointer are what remain to hold the
  // library.
  counter.Reset();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(SampleLoaded()) << "the server is locked";
  // Aggregation is refused.
  Ptr<IUnknown> aggregated;
  // Any non-null outer will do, as the call is expected to be refused; the factory's pointer is
  // merely at hand.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory.Get());
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, aggregated.OutVoid()), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  // The lock is undone and the factory released before the next CoFreeUnusedLibraries, as the
  // library should go only when nothing uses it.
  factory.Reset();

  CoFreeUnusedLibraries();
  EXPECT_FALSE(SampleLoaded());
  // Created again after unloading: loaded anew.
  ASSERT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ICounter), counter.OutVoid()),
            S_OK);
  EXPECT_TRUE(SampleLoaded());
  counter.Reset();
  CoFreeUnusedLibraries();
}

TEST_F(ComTest, BrokenRegistrationsGiveTheLoadersErrors)
{
  // Writes the default value of the sample class's InprocServer32 key, replacing the path of the
  // previous step. The CLSID is spelled out in the key and must match CLSID_SampleCounter. A
  // failed ASSERT leaves only the lambda, not the test.
  auto setServer = [](const char16_t* path) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{5E1A7C10-1B2D-4C3E-8F40-5A6B7C8D9E00}\\InprocServer32", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    std::u16string text = path;
    // The size is in bytes and includes the terminating NUL: the 22 characters of
    // C:\Missing\nothing.dll give (22 + 1) * 2 = 46.
    RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(h);
  };
  Ptr<IUnknown> object;
  setServer(u"C:\\Missing\\nothing.dll");
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
            HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  // A file that is no library, and a library that is no server.
  machine_.Write("C/Servers/fake.so", "not a library");
  // The key names fake.dll while the file on disk is fake.so. ERROR_BAD_EXE_FORMAT, and not
  // ERROR_MOD_NOT_FOUND, shows that the file was found under the Windows name.
  setServer(u"C:\\Servers\\fake.dll");
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
            HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT));
  // This library does load, so the error comes from the next step, getting a class object out of
  // it.
  setServer(win::ToWindowsPath(PLATFORM_WIN_PATH).c_str());
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
            CO_E_ERRORINDLL);
  // Only a local server registered: not one this machine can start.
  setServer(SamplePath().c_str());
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, object.OutVoid()),
            REGDB_E_CLASSNOTREG);
  // The right library but a class it does not serve.
  CLSID other = CLSID_SampleCounter;
  // Flipping the lowest bit turns 5E1A7C10 into 5E1A7C11, the CLSID in the key below. The server
  // lists only CLSID_SampleCounter, so the refusal comes from the server and not from the
  // registry.
  other.Data1 ^= 1;
  std::u16string key = u"CLSID\\{5E1A7C11-1B2D-4C3E-8F40-5A6B7C8D9E00}\\InprocServer32";
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  std::u16string path = SamplePath();
  RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * 2));
  RegCloseKey(h);
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  CoFreeUnusedLibraries();
}

TEST(Apartments, InitialisationIsCountedPerThreadAndModel)
{
  win::testing::TempMachine machine;
  win::SetRegistryHive(machine.Root() / "registry.hive");
  Ptr<IUnknown> object;
  // The same call gives REGDB_E_CLASSNOTREG further down, so the two codes tell whether the
  // apartment check or the class lookup stopped it.
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
            CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // S_FALSE is a success and has to be balanced by CoUninitialize, while RPC_E_CHANGED_MODE is
  // not. Hence two CoUninitialize calls for three initialisations.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  CoUninitialize();
  // A thread in the multithreaded apartment lets threads without one create
  // objects (the implicit MTA).
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  HRESULT other = S_OK;
  // The new thread never calls CoInitializeEx. It is joined at once, so other is written before it
  // is read and the main thread's apartment outlives the call.
  std::thread([&] {
    other = CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid());
  }).join();
  EXPECT_EQ(other, REGDB_E_CLASSNOTREG);  // past the apartment check
  CoUninitialize();
  win::SetRegistryHive({});
}

TEST(Identifiers, TextFormAndParsing)
{
  // The text takes 38 characters, made of 32 hex digits, 4 hyphens and 2 braces, plus the NUL. One
  // element less gives 0 rather than a shortened text.
  WCHAR text[39];
  ASSERT_EQ(StringFromGUID2(CLSID_SampleCounter, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{5E1A7C10-1B2D-4C3E-8F40-5A6B7C8D9E00}");
  EXPECT_EQ(StringFromGUID2(CLSID_SampleCounter, text, 38), 0);
  CLSID back{};
  ASSERT_EQ(CLSIDFromString(u"{5e1a7c10-1b2d-4c3e-8f40-5a6b7c8d9e00}", &back), S_OK);
  EXPECT_EQ(back, CLSID_SampleCounter);
  // In turn: a last group one digit short, a plus sign where a hyphen belongs, and a text of the
  // right length with an X among its digits.
  for (const char16_t* bad : {u"{5E1A7C10-1B2D-4C3E-8F40-5A6B7C8D9E0}", u"{5E1A7C10+1B2D-4C3E-8F40-5A6B7C8D9E00}",
                              u"{5E1A7C10-1B2D-4C3E-8F40-5A6B7C8D9EX0}"})
    EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << win::Utf16ToUtf8(bad);
  IID iid{};
  EXPECT_EQ(IIDFromString(u"{00000000-0000-0000-C000-000000000046}", &iid), S_OK);
  EXPECT_EQ(iid, IID_IUnknown);
}

TEST(TaskAllocator, BlocksKnowTheirSize)
{
  IMalloc* malloc = nullptr;
  // The argument must be 1; the last line of the test shows 0 being refused.
  ASSERT_EQ(CoGetMalloc(1, &malloc), S_OK);
  void* block = CoTaskMemAlloc(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(malloc->GetSize(block), 10u);
  // The block may move when it grows, so the old pointer is replaced by the result.
  block = CoTaskMemRealloc(block, 1000);
  EXPECT_EQ(malloc->GetSize(block), 1000u);
  // A block from CoTaskMemAlloc can be freed through IMalloc because both use the same allocator.
  malloc->Free(block);
  // A request for zero bytes still gives a real block, which has to be freed like any other.
  void* empty = CoTaskMemAlloc(0);
  EXPECT_NE(empty, nullptr);
  CoTaskMemFree(empty);
  CoTaskMemFree(nullptr);
  EXPECT_EQ(CoGetMalloc(0, &malloc), E_INVALIDARG);
}

}  // namespace
