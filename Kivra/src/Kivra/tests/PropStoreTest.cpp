// The property store: its 41 keys, their values and types for a trace, an
// unreadable file, foreign keys, writes, dates in zones with summer time,
// and the coercion through PropSys.dll.
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "KivraServerFixture.h"
#include "common/sor/ZrvSorData.h"
#include "common/win/PropSysLibrary.h"
#include "standin/text.h"
#include "win/propsys.h"
#include "win/sysinfo.h"

namespace {

// The format half of the property keys the tests ask for. Schema() spells the same GUID as text in
// its formatID attributes, so the two must be changed together, or the registered descriptions no
// longer apply to these keys.
constexpr GUID kSorFormat = {0x0F4D0058, 0xC333, 0x494D, {0xBF, 0x61, 0x00, 0x1E, 0x6C, 0xF7, 0x17, 0x7C}};

class PropStoreTest : public KivraServerTest {
protected:
  // Opens the file as a stream, initialises a server object with it and asks that object for its
  // property store. The caller owns the returned reference and must Release it. Null comes back
  // when the stream cannot be opened or the object has no such interface.
  IPropertyStore* StoreOf(const std::u16string& path)
  {
    IStream* stream = nullptr;
    if (FAILED(SHCreateStreamOnFileEx(path.c_str(), STGM_READ, 0, FALSE, nullptr, &stream)))
      return nullptr;
    IInitializeWithStream* init = server_.create<IInitializeWithStream>(IID_IInitializeWithStream);
    init->Initialize(stream, STGM_READ);
    stream->Release();
    IPropertyStore* store = nullptr;
    init->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store));
    // The reference gained by QueryInterface keeps the object alive, so this one can go.
    init->Release();
    return store;
  }
  // The caller owns the result and clears it with PropVariantClear when it may hold a text. A
  // failing GetValue is reported, but the test goes on with whatever the variant then holds.
  static PROPVARIANT Value(IPropertyStore* store, DWORD pid)
  {
    PROPVARIANT v;
    PropVariantInit(&v);
    EXPECT_EQ(store->GetValue(PROPERTYKEY{kSorFormat, pid}, &v), S_OK);
    return v;
  }
  // The type is checked first because pwszVal shares its storage with the numeric members. A
  // variant of another type gives "?", which fails a comparison with an expected text instead of
  // reading a number as a pointer.
  static std::string Text(const PROPVARIANT& v) { return v.vt == VT_LPWSTR ? win::Utf16ToUtf8(v.pwszVal) : "?"; }

  LoadedServer server_;
};

TEST_F(PropStoreTest, KeysAreTheFortyOneOfTheCatalogue)
{
  IPropertyStore* store = StoreOf(InteropTrace("demo_ab.sor"));
  ASSERT_NE(store, nullptr);
  DWORD count = 0;
  EXPECT_EQ(store->GetCount(&count), S_OK);
  EXPECT_EQ(count, 41u);
  PROPERTYKEY key;
  ASSERT_EQ(store->GetAt(0, &key), S_OK);
  EXPECT_TRUE(IsEqualGUID(key.fmtid, kSorFormat));
  EXPECT_EQ(key.pid, 100u);
  ASSERT_EQ(store->GetAt(40, &key), S_OK);
  EXPECT_EQ(key.pid, 507u);
  // Indexes run from 0 to 40, so 41 is the first one out of range. The key still holds pid 507
  // from the call before, which lets the next check prove that the failing call overwrites it.
  EXPECT_EQ(store->GetAt(41, &key), E_INVALIDARG);
  EXPECT_TRUE(IsEqualPropertyKey(key, PKEY_Null));
  store->Release();
}

TEST_F(PropStoreTest, ValuesHaveTheTypesTheirKindsCallFor)
{
  IPropertyStore* store = StoreOf(InteropTrace("demo_ab.sor"));
  ASSERT_NE(store, nullptr);
  struct Expected {
    DWORD pid;
    VARTYPE vt;
    const char* text;  // for texts; nullptr: not compared
    double number;     // for VT_R8 when text is null and number >= 0
  };
  // Two examples: the row for 300 checks the type and the value 1310, while the row for 307 has no
  // text and -1 as its number, so only its type is checked.
  const Expected table[] = {
      {100, VT_FILETIME, nullptr, -1},
      {103, VT_LPWSTR, "G652", -1},
      {106, VT_LPWSTR, nullptr, -1},
      {107, VT_LPWSTR, nullptr, -1},
      {200, VT_LPWSTR, "Hewlett Packard", -1},
      {201, VT_LPWSTR, nullptr, -1},
      {300, VT_R8, nullptr, 1310},
      {303, VT_R8, nullptr, 60},
      {307, VT_R8, nullptr, -1},
      {400, VT_R8, nullptr, -1},
      {500, VT_R8, nullptr, -1},
      {501, VT_R8, nullptr, -1},
      {507, VT_R8, nullptr, -1},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.pid);
    PROPVARIANT v = Value(store, e.pid);
    EXPECT_EQ(v.vt, e.vt);
    if (e.text) {
      EXPECT_EQ(Text(v), e.text);
    }
    if (e.vt == VT_R8 && e.number >= 0) {
      EXPECT_DOUBLE_EQ(v.dblVal, e.number);
    }
    PropVariantClear(&v);
  }
  // Every one of the 41 has a value for this trace with its events.
  for (DWORD i = 0; i < 41; ++i) {
    PROPERTYKEY key;
    store->GetAt(i, &key);
    PROPVARIANT v;
    // The result of GetValue is not checked here, so the variant must start as VT_EMPTY: a call
    // that writes nothing then fails the check below.
    PropVariantInit(&v);
    store->GetValue(key, &v);
    EXPECT_NE(v.vt, VT_EMPTY) << key.pid;
    PropVariantClear(&v);
  }
  store->Release();
}

TEST_F(PropStoreTest, UnreadableFileForeignKeysAndWritesGiveEmptyValues)
{
  IPropertyStore* bad = StoreOf(WriteFile("bad.sor", "not a trace at all"));
  ASSERT_NE(bad, nullptr);
  for (DWORD i = 0; i < 41; ++i) {
    PROPERTYKEY key;
    bad->GetAt(i, &key);
    PROPVARIANT v;
    PropVariantInit(&v);
    // A file that cannot be read still gives a store with keys, and asking for a value succeeds
    // with an empty variant rather than an error.
    EXPECT_EQ(bad->GetValue(key, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY) << key.pid;
  }
  bad->Release();

  IPropertyStore* store = StoreOf(InteropTrace("demo_ab.sor"));
  PROPVARIANT v;
  PropVariantInit(&v);
  // Both halves of a key must match: first a known pid under a foreign format, then the right
  // format with a pid outside the catalogue.
  EXPECT_EQ(store->GetValue(PROPERTYKEY{CLSID_KivraShellExt, 200}, &v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(store->GetValue(PROPERTYKEY{kSorFormat, 999}, &v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(store->GetValue(PROPERTYKEY{kSorFormat, 200}, nullptr), S_OK);

  PROPVARIANT other;
  PropVariantInit(&other);
  other.vt = VT_R8;
  other.dblVal = 1;
  EXPECT_EQ(store->SetValue(PROPERTYKEY{kSorFormat, 200}, other), STG_E_ACCESSDENIED);
  EXPECT_EQ(store->Commit(), STG_E_ACCESSDENIED);
  PROPVARIANT first = Value(store, 200);
  PROPVARIANT second = Value(store, 200);
  // Independent copies: freeing one leaves the other and the store's.
  EXPECT_NE(first.pwszVal, second.pwszVal);
  // The order matters: with a shared buffer, clearing the first copy would leave the second
  // pointing to freed memory when it is read next.
  PropVariantClear(&first);
  EXPECT_EQ(Text(second), "Hewlett Packard");
  PropVariantClear(&second);
  PROPVARIANT third = Value(store, 200);
  EXPECT_EQ(Text(third), "Hewlett Packard");
  PropVariantClear(&third);

  IPropertyStoreCapabilities* caps = nullptr;
  store->QueryInterface(IID_IPropertyStoreCapabilities, reinterpret_cast<void**>(&caps));
  // S_FALSE is a success code, so a FAILED() test would not notice this refusal.
  EXPECT_EQ(caps->IsPropertyWritable(PROPERTYKEY{kSorFormat, 200}), S_FALSE);
  caps->Release();
  store->Release();
}

// A trace stamped at the given second, written as a new file.
std::u16string StampedTrace(KivraServerTest& test, const std::u16string& from, const std::string& name, int32_t utc)
{
  Quendor::Sor::ZrvSorData trace;
  trace.read(from);
  // The stamp counts seconds since 1970 in UTC, as the date test's expected value relies on.
  trace.FxdParams.DTS = utc;
  const std::u16string to = u"C:\\traces\\" + win::Utf8ToUtf16(name);
  trace.write(to);
  (void)test;
  return to;
}

TEST_F(PropStoreTest, DateIsTheStampInUtcInWinterAndInSummer)
{
  const char* saved = std::getenv("TZ");
  // The text is copied because setenv may invalidate what getenv returned. Later the pointer only
  // tells whether the variable was set at all.
  const std::string savedZone = saved ? saved : "";
  // Berlin is one hour ahead of UTC in winter and two in summer, so a slip into local time would
  // show as 3600 or 7200 seconds.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const std::u16string source = InteropTrace("demo_ab.sor");
  // 15 January and 15 July 2024, 12:00:00 UTC.
  for (int32_t stamp : {1705320000, 1721044800}) {
    SCOPED_TRACE(stamp);
    IPropertyStore* store = StoreOf(StampedTrace(*this, source, "stamp" + std::to_string(stamp) + ".sor", stamp));
    ASSERT_NE(store, nullptr);
    PROPVARIANT v = Value(store, 100);
    ASSERT_EQ(v.vt, VT_FILETIME);
    const uint64_t ticks = (uint64_t{v.filetime.dwHighDateTime} << 32) | v.filetime.dwLowDateTime;
    // FILETIME counts steps of 100 ns from 1601, which is 11644473600 seconds before 1970. For the
    // January stamp, 1705320000 + 11644473600 = 13349793600 seconds, or 133497936000000000 ticks.
    EXPECT_EQ(ticks, (static_cast<uint64_t>(stamp) + 11644473600ull) * 10000000ull);
    store->Release();
  }
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// A schema of two of the properties, as the configurator writes one.
std::string Schema()
{
  // Property 300 is declared as UInt32 although the store computes a double, so a conversion
  // becomes visible. 303 is left out on purpose for the test below, which needs a key without a
  // description.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<schema xmlns=\"http://schemas.microsoft.com/windows/2006/propertydescription\" schemaVersion=\"1.0\">\n"
         "  <propertyDescriptionList publisher=\"Quendor\" product=\"Kivra\">\n"
         "    <propertyDescription name=\"Quendor.Kivra.MeasurementNominalWavelength\"\n"
         "        formatID=\"{0F4D0058-C333-494D-BF61-001E6CF7177C}\" propID=\"300\">\n"
         "      <typeInfo type=\"UInt32\"/>\n"
         "    </propertyDescription>\n"
         "    <propertyDescription name=\"Quendor.Kivra.GeneralCableId\"\n"
         "        formatID=\"{0F4D0058-C333-494D-BF61-001E6CF7177C}\" propID=\"101\">\n"
         "      <typeInfo type=\"String\"/>\n"
         "    </propertyDescription>\n"
         "  </propertyDescriptionList>\n"
         "</schema>\n";
}

TEST_F(PropStoreTest, RegisteredSchemaBringsValuesToTheirCanonicalTypes)
{
  const std::u16string schema = WriteFile("sor.propdesc", Schema());
  Quendor::Windows::PropSysLibrary propSys;
  ASSERT_EQ(propSys.registerPropertySchema(schema.c_str()), S_OK);

  IPropertyStore* store = StoreOf(InteropTrace("demo_ab.sor"));
  PROPVARIANT wavelength = Value(store, 300);
  // The computed double 1310 arrives as an unsigned integer once the schema is registered.
  EXPECT_EQ(wavelength.vt, VT_UI4);
  EXPECT_EQ(wavelength.ulVal, 1310u);
  // The cable ID of this trace is blank: a canonical text is not empty.
  PROPVARIANT cable = Value(store, 101);
  EXPECT_TRUE(cable.vt == VT_EMPTY || cable.vt == VT_LPWSTR);
  PropVariantClear(&cable);
  // A key the schema does not describe goes out as computed.
  PROPVARIANT range = Value(store, 303);
  EXPECT_EQ(range.vt, VT_R8);
  store->Release();

  ASSERT_EQ(propSys.unregisterPropertySchema(schema.c_str()), S_OK);
  store = StoreOf(InteropTrace("demo_ab.sor"));
  // Overwriting the variant without clearing it leaks nothing, since a number owns no memory.
  wavelength = Value(store, 300);
  EXPECT_EQ(wavelength.vt, VT_R8);
  store->Release();
}

TEST_F(PropStoreTest, PropSysIsTakenFromTheSystemFolderOnly)
{
  // A system folder without the library: every call fails alike and tries again.
  const std::filesystem::path empty = machine_.Root() / "system-empty";
  std::filesystem::create_directories(empty);
  // A library of that name in the program's folder must not be taken.
  std::filesystem::copy_file(PROPSYS_PATH, machine_.Root() / "C" / "PropSys.so");
  // The current directory is set to where the copy lies, so a search by bare name could find it
  // there.
  win::SetCurrentDirectoryPath(u"C:\\");
  win::SetSystemFolder(empty);
  Quendor::Windows::PropSysLibrary propSys;
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = 2.5;
  // The code is positive, so FAILED() would take it for success; it has to be compared as a
  // number. The variant must come through the failed call unchanged.
  EXPECT_EQ(propSys.coerceToCanonicalValue(PROPERTYKEY{kSorFormat, 300}, &v), 1157);
  EXPECT_EQ(propSys.coerceToCanonicalValue(PROPERTYKEY{kSorFormat, 300}, &v), 1157);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_DOUBLE_EQ(v.dblVal, 2.5);
  EXPECT_FALSE(propSys.isLoaded());

  // A library of that name without the property system's entries.
  std::filesystem::copy_file(KIVRA64_PATH, empty / "propsys.so");
  // The file is found this time but lacks the entries, which gives a different code from the
  // missing file above.
  EXPECT_EQ(propSys.load(), 1154);
  EXPECT_FALSE(propSys.isLoaded());

  win::SetSystemFolder(std::filesystem::path(PROPSYS_PATH).parent_path());
  // The same object now loads, so the earlier failures must not be remembered.
  EXPECT_EQ(propSys.load(), 0);
  EXPECT_TRUE(propSys.isLoaded());
  propSys.unload();
  propSys.unload();  // nothing to do
  EXPECT_FALSE(propSys.isLoaded());
}

}  // namespace
