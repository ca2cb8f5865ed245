// Columns of the details view by the shown-columns setting, their values
// per file, and the infotip texts.
#include "KivraServerFixture.h"
#include "common/sor/ZrvSorData.h"
#include "standin/text.h"
#include "win/fileapi.h"
#include "win/shobjidl.h"

using namespace Quendor::Windows;

namespace {

const std::u16string kSettings = u"CLSID\\{8309DE88-AA90-496D-A213-7E6967F50AAA}\\Settings";

// Each test gets a fresh provider, created before the test writes its setting, so a changed list
// of columns has to reach an object that already exists.
class ColumnsTest : public KivraServerTest {
protected:
  void SetUp() override
  {
    KivraServerTest::SetUp();
    provider_ = server_.create<IColumnProvider>(IID_IColumnProvider);
    ASSERT_NE(provider_, nullptr);
  }
  void TearDown() override
  {
    // The provider comes from the server, so it is let go before the base class takes its
    // surroundings down.
    provider_->Release();
    KivraServerTest::TearDown();
  }
  void SetShown(const std::vector<uint8_t>& bytes, DWORD type = REG_BINARY)
  {
    createBranch(HKEY_CLASSES_ROOT, kSettings);
    setValue(HKEY_CLASSES_ROOT, kSettings, u"ShownColumns", type, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  std::vector<std::string> Titles()
  {
    std::vector<std::string> titles;
    for (DWORD i = 0;; ++i) {
      SHCOLUMNINFO info = {};
      // The list has no count: the first index that does not give S_OK ends it.
      if (provider_->GetColumnInfo(i, &info) != S_OK)
        break;
      // The column's id is its position among the shown columns, not the property number.
      EXPECT_EQ(info.scid.pid, i);
      EXPECT_TRUE(IsEqualGUID(info.scid.fmtid, CLSID_KivraShellExt));
      EXPECT_EQ(info.vt, VT_LPSTR);
      titles.push_back(win::Utf16ToUtf8(info.wszTitle));
    }
    return titles;
  }
  // The cell's text, or "<none>" for S_FALSE.
  std::string Cell(const std::u16string& file, DWORD column, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
  {
    SHCOLUMNID id = {CLSID_KivraShellExt, column};
    SHCOLUMNDATA data = {};
    data.dwFileAttributes = attributes;
    std::copy(file.begin(), file.end(), data.wszFile);
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = provider_->GetItemData(&id, &data, &v);
    std::string text = hr == S_OK && v.vt == VT_BSTR ? win::Utf16ToUtf8(v.bstrVal) : "<none>";
    VariantClear(&v);
    return text;
  }

  LoadedServer server_;
  IColumnProvider* provider_ = nullptr;
};

// The setting's form: four bytes a number, lowest byte first, so 36 becomes 24 00 00 00 in
// hexadecimal.
std::vector<uint8_t> Indices(std::initializer_list<int32_t> list)
{
  std::vector<uint8_t> bytes;
  for (int32_t v : list)
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return bytes;
}

TEST_F(ColumnsTest, ShownColumnsSettingChoosesTheColumnsInTableOrder)
{
  std::vector<std::string> all = Titles();
  ASSERT_EQ(all.size(), 41u);
  EXPECT_EQ(all[0], "SOR: Date and time");
  EXPECT_EQ(all[21], "SOR: Distance range, km");

  // 36 stands before 23 and 23 stands twice, yet the columns come in table order and once each.
  SetShown(Indices({36, 23, 23}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"SOR: Distance range, km", "SOR: End-to-end loss, dB"}));

  // 0x24 is the low byte of 36, but a number needs four bytes: the lone fifth byte adds no column.
  std::vector<uint8_t> fiveBytes = Indices({23});
  fiveBytes.push_back(0x24);
  SetShown(fiveBytes);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"SOR: Distance range, km"}));

  SetShown(Indices({0, 1, 99, 2}));  // numbers without a column are ignored
  EXPECT_EQ(Titles(), (std::vector<std::string>{"SOR: Date and time"}));

  // An empty value shows no column, whereas the missing value at the start showed all 41.
  SetShown({});
  EXPECT_TRUE(Titles().empty());

  // A value of the wrong type keeps the list of the last good read.
  SetShown(Indices({23}));
  ASSERT_EQ(Titles().size(), 1u);
  // Eight bytes that would be two numbers under REG_BINARY, so only the type can refuse them.
  SetShown(Indices({2, 3}), REG_DWORD);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"SOR: Distance range, km"}));
}

TEST_F(ColumnsTest, CellsComeFromTheTraceAndNotFromFoldersOrUnreadableFiles)
{
  const std::u16string trace = InteropTrace("demo_ab.sor");
  const std::u16string bad = WriteFile("bad.sor", "junk");
  // The same trace content under another extension: the name alone rules the file out.
  const std::u16string text = InteropTrace("demo_ab.sor", "copy.txt");
  SetShown(Indices({13, 23, 35, 36}));
  EXPECT_EQ(Cell(trace, 0), "Hewlett Packard");
  EXPECT_EQ(Cell(trace, 1), "60");
  EXPECT_NE(Cell(trace, 2), "<none>");
  EXPECT_EQ(Cell(trace, 4), "<none>");  // no such column
  EXPECT_EQ(Cell(trace, 0, FILE_ATTRIBUTE_DIRECTORY), "<none>");
  EXPECT_EQ(Cell(trace, 0, FILE_ATTRIBUTE_OFFLINE), "<none>");
  EXPECT_EQ(Cell(bad, 0), "<none>");
  EXPECT_EQ(Cell(text, 0), "<none>");

  // Column 0 exists, so only the foreign format id can cause the S_FALSE.
  SHCOLUMNID foreign = {IID_IUnknown, 0};
  SHCOLUMNDATA data = {};
  std::copy(trace.begin(), trace.end(), data.wszFile);
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(provider_->GetItemData(&foreign, &data, &v), S_FALSE);
}

TEST_F(ColumnsTest, TraceWithOneEventHasNoEndOfFiberButEmptyCalculatedCells)
{
  Quendor::Sor::ZrvSorData trace;
  trace.read(InteropTrace("demo_ab.sor"));
  // With a single event left, properties 35 and 36 have no value, while 37 and 42 give cells with
  // an empty text.
  trace.KeyEvents.events.resize(1);
  trace.write(std::u16string(u"C:\\traces\\one-event.sor"));
  const std::u16string path = u"C:\\traces\\one-event.sor";
  SetShown(Indices({35, 36, 37, 42, 13}));
  // Columns in table order: 13, 35, 36, 37, 42.
  EXPECT_EQ(Cell(path, 0), "Hewlett Packard");
  EXPECT_EQ(Cell(path, 1), "<none>");
  EXPECT_EQ(Cell(path, 2), "<none>");
  EXPECT_EQ(Cell(path, 3), "");
  EXPECT_EQ(Cell(path, 4), "");
}

class InfoTipTest : public KivraServerTest {
protected:
  std::string Tip(const std::u16string& path)
  {
    IPersistFile* file = server_.create<IPersistFile>(IID_IPersistFile);
    file->Load(path.c_str(), STGM_READ);
    IQueryInfo* info = nullptr;
    // The path goes in through one interface and the tip comes out through another of the same
    // object; info's own reference keeps it alive after file is released.
    file->QueryInterface(IID_IQueryInfo, reinterpret_cast<void**>(&info));
    file->Release();
    LPWSTR tip = nullptr;
    EXPECT_EQ(info->GetInfoTip(0, &tip), S_OK);
    DWORD flags = 0;
    EXPECT_EQ(info->GetInfoFlags(&flags), E_NOTIMPL);
    info->Release();
    std::string text = tip ? win::Utf16ToUtf8(tip) : "<null>";
    // The tip came from the shell's allocator, which is the COM task allocator, so CoTaskMemFree
    // fits.
    CoTaskMemFree(tip);
    return text;
  }
  LoadedServer server_;
};

TEST_F(InfoTipTest, NineLinesForATraceAndAFixedTextOtherwise)
{
  // Lines without a unit end in the space put before the unit, and the last line has no line
  // break.
  EXPECT_EQ(Tip(InteropTrace("demo_ab.sor")),
            "File type: SOR file \n"
            "File size: 25.1 KB\n"
            "Date and time: 05.02.1998   08:46:14 \n"
            "Supplier name: Hewlett Packard \n"
            "OTDR mainframe ID: E6000A  \n"
            "OTDR mainframe serial number: 3617G00108  \n"
            "Distance range: 60 km\n"
            "End of fiber: 50.72788 km\n"
            "End-to-end loss: 0.000 dB");
  EXPECT_EQ(Tip(WriteFile("bad.sor", "")), "Type: Probably Incorrect SOR File");
  EXPECT_EQ(Tip(u"C:\\traces\\missing.sor"), "Type: Probably Incorrect SOR File");
}

TEST_F(InfoTipTest, EmptySupplierNameLineIsLeftOut)
{
  Quendor::Sor::ZrvSorData trace;
  trace.read(InteropTrace("demo_ab.sor"));
  trace.SupParams.SN = "";
  trace.write(std::u16string(u"C:\\traces\\nameless.sor"));
  const std::string tip = Tip(u"C:\\traces\\nameless.sor");
  EXPECT_EQ(tip.find("Supplier name"), std::string::npos) << tip;
  // The neighbouring lines meet directly, so the dropped line leaves no empty one.
  EXPECT_NE(tip.find("Date and time: 05.02.1998   08:46:14 \nOTDR mainframe ID: E6000A"), std::string::npos) << tip;
}

}  // namespace
