// A server's module object: which class object a class identifier gets,
// when the library may unload, and registering every class it serves.
#include <atomic>

#include "ComFixture.h"
#include "win/ComPtr.h"
#include "win/ServerModule.h"
#include "win/objidl.h"

namespace {

using win::com::Ptr;

// Builds server modules over two static class factories and checks class lookup, the unload answer
// and registration. Each module is given a list of entries that pair a class description with a
// pointer to its factory, and optionally a function that counts live objects. The factories and
// the live count are shared by the tests, so a test that locks or counts must undo it. The two
// identifiers differ in their last byte alone, so a lookup has to compare them whole.
constexpr CLSID kFirst = {0x6A0B1C20, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
constexpr CLSID kSecond = {0x6A0B1C20, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};

std::atomic<long> g_live{0};

// The tests ask for factories but create no objects through them, so null is enough.
IUnknown* NoObject() { return nullptr; }

win::com::ServerFactory g_first(&NoObject);
win::com::ServerFactory g_second(&NoObject);

bool KeyExists(const char16_t* path)
{
  HKEY key = nullptr;
  // Any failure to open counts as absence, not just a missing key.
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

TEST_F(ComTest, ServerModuleGivesEachClassItsOwnFactory)
{
  const win::com::ServerModule server({{{kFirst, u"First", u"Module.First.1", u"Module.First", u"Both"}, &g_first},
                                       {{kSecond, u"Second", u"Module.Second.1", nullptr, u"Apartment"}, &g_second}});
  Ptr<IClassFactory> factory;
  ASSERT_EQ(server.GetClassObject(kSecond, IID_IClassFactory, factory.OutVoid()), S_OK);
  // The cast picks the IClassFactory part of the factory, so both sides are compared as the same
  // interface pointer.
  EXPECT_EQ(factory.Get(), static_cast<IClassFactory*>(&g_second));
  ASSERT_EQ(server.GetClassObject(kFirst, IID_IClassFactory, factory.OutVoid()), S_OK);
  EXPECT_EQ(factory.Get(), static_cast<IClassFactory*>(&g_first));
  CLSID other = kFirst;
  // Flipping one bit turns 0x6A0B1C20 into 0x6A0B1C30, an identifier the module does not serve.
  other.Data1 ^= 0x10;
  // Starts out non-null, so the null expected below proves that the failing call cleared it.
  void* out = &other;
  EXPECT_EQ(server.GetClassObject(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(server.GetClassObject(kFirst, IID_IStream, &out), E_NOINTERFACE);
  EXPECT_EQ(server.GetClassObject(kFirst, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ComTest, ServerModuleUnloadsOnlyWithoutObjectsAndLocks)
{
  const win::com::ServerModule counted({{{kFirst, u"First", u"Module.First.1", nullptr, u"Both"}, &g_first},
                                        {{kSecond, u"Second", u"Module.Second.1", nullptr, u"Both"}, &g_second}},
                                       []() -> long { return g_live; });
  EXPECT_EQ(counted.CanUnloadNow(), S_OK);
  g_live = 1;
  EXPECT_EQ(counted.CanUnloadNow(), S_FALSE);
  g_live = 0;
  // The lock is taken on the second factory with no live object, so the module has to look beyond
  // its first entry, and a lock alone must hold the library.
  g_second.LockServer(TRUE);
  EXPECT_EQ(counted.CanUnloadNow(), S_FALSE);
  g_second.LockServer(FALSE);
  EXPECT_EQ(counted.CanUnloadNow(), S_OK);
  // Without a count of its objects a library never unloads.
  const win::com::ServerModule resident({{{kFirst, u"First", u"Module.First.1", nullptr, u"Both"}, &g_first}});
  EXPECT_EQ(resident.CanUnloadNow(), S_FALSE);
}

TEST_F(ComTest, ServerModuleRegistersAndUnregistersEveryClass)
{
  win::com::ServerModule server({{{kFirst, u"First", u"Module.First.1", u"Module.First", u"Both"}, &g_first},
                                 {{kSecond, u"Second", u"Module.Second.1", nullptr, u"Apartment"}, &g_second}});
  HMODULE library = LoadLibraryW(SamplePath().c_str());
  ASSERT_NE(library, nullptr);
  // Attached before registering, so the module has a library handle to register for; the library
  // stays loaded until the last unregistering is done.
  server.Attach(library);
  ASSERT_EQ(server.RegisterServer(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Module.First", &clsid), S_OK);
  EXPECT_EQ(clsid, kFirst);
  ASSERT_EQ(CLSIDFromProgID(u"Module.Second.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kSecond);
  // This is the text form of kSecond, with the last byte 02.
  EXPECT_TRUE(KeyExists(u"CLSID\\{6A0B1C20-1111-4222-8333-444455556602}\\InprocServer32"));
  ASSERT_EQ(server.UnregisterServer(), S_OK);
  // One class is checked by its identifier and the other by its program name, which covers both
  // kinds of key.
  EXPECT_FALSE(KeyExists(u"CLSID\\{6A0B1C20-1111-4222-8333-444455556601}"));
  EXPECT_FALSE(KeyExists(u"Module.Second.1"));
  // Absent keys are no error.
  EXPECT_EQ(server.UnregisterServer(), S_OK);
  FreeLibrary(library);
}

}  // namespace
