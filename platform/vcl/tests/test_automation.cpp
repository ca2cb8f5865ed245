// Automation from the class library: Variant conversions and calls by name,
// and the spreadsheet server driven as the spreadsheet export drives it;
// the saved workbook is read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "XlsxReader.h"
#include "standin/path.h"
#include "vcl/ComObj.h"
#include "vcl/Variant.h"
#include "win/TempMachine.h"
#include "win/module.h"
#include "win/objbase.h"
#include "win/registry.h"

namespace {

using vcl::Variant;

// Checks late-bound automation from the bottom up: first how a Variant converts and fails, then a
// spreadsheet server created by name and driven through Variants, then creation without a usable
// registration. The fixture gives each spreadsheet test a temporary machine with its own registry
// hive and starts COM after the hive is in place, because creation looks the server up there.
// Files are written and read by host path but named to the server by C: path; both lead to the
// same folder under the machine's root.
TEST(VariantValues, ConversionsAndTheirErrors)
{
  Variant number(42);
  EXPECT_EQ(static_cast<int>(number), 42);
  EXPECT_EQ(static_cast<vcl::UnicodeString>(number), u"42");
  Variant text(u"2,5");  // the machine's locale
  EXPECT_DOUBLE_EQ(static_cast<double>(text), 2.5);
  EXPECT_EQ(static_cast<int>(text), 2);  // half to even
  Variant copy = text;
  EXPECT_EQ(copy.Type(), VT_BSTR);
  // The copy has a string of its own, so each Variant can free its string without touching the
  // other's.
  EXPECT_NE(copy.Raw().bstrVal, text.Raw().bstrVal);
  try {
    (void)static_cast<int>(Variant(u"many"));
    FAIL() << "no exception";
  } catch (const vcl::EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message, u"Could not convert variant of type (OleStr) into type (Integer)");
  }
  // 1e12 is a number but far above the int limit of 2147483647, so this is an overflow, while Null
  // has no integer value and is a cast error.
  EXPECT_THROW(static_cast<int>(Variant(1e12)), vcl::EVariantOverflowError);
  EXPECT_THROW(static_cast<int>(Variant::Null()), vcl::EVariantTypeCastError);
  // A plain number holds no object to call, so the call fails whatever the name is.
  EXPECT_THROW(number.OleFunction(u"Anything"), vcl::EVariantInvalidOpError);
  // Arguments count from 1, so with two of them index 3 is the first one out of range.
  vcl::TAutoArgs<2> args;
  args[1] = 5;
  args[2] = u"x";
  EXPECT_EQ(args.Count(), 2);
  EXPECT_THROW(args[3], vcl::ERangeError);
}

class Spreadsheet : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(machine_.Root() / "C" / "Reflect");
    // The staged desktop registry, as an installed machine has it.
    std::filesystem::copy_file(STAGED_DESKTOP_HIVE, machine_.Root() / "desktop.hive");
    win::SetRegistryHive(machine_.Root() / "desktop.hive");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }
  void TearDown() override
  {
    // The test's Variants are gone by now, so their objects are released. Unused server libraries
    // are unloaded while COM is still running, and the registry is reset last.
    CoFreeUnusedLibraries();
    CoUninitialize();
    win::SetRegistryHive({});
  }
  std::filesystem::path Host(const char* relative) { return machine_.Root() / relative; }

  win::testing::TempMachine machine_;
};

// The input stream is a temporary that closes at the end of its statement, so the file is complete
// on disk before the server opens it.
TEST_F(Spreadsheet, TabSeparatedFileSavedAsWorkbookAndReadBack)
{
  // The export's hand-over file: a header, the unit line and data points.
  std::ofstream(Host("C/Reflect/ttemp.xls"), std::ios::binary)
      << "TNDP\t3\n#\tkm\tdB\n0\t0.000000\t-1.250000\n1\t0.002043\t-1.375000\n2\t0.004086\t-2.5e1\n";

  Variant app = vcl::CreateOleObject(u"Excel.Application");
  app.OlePropertySet(u"Visible", false);
  EXPECT_FALSE(static_cast<bool>(app.OlePropertyGet(u"Visible")));
  Variant books = app.OlePropertyGet(u"Workbooks");
  vcl::TAutoArgs<1> open;
  open[1] = u"C:\\Reflect\\ttemp.xls";
  Variant book = books.OleFunction(u"Open", open);
  EXPECT_EQ(static_cast<int>(books.OlePropertyGet(u"Count")), 1);
  // Late-bound cell access with converted values.
  Variant sheet = book.OleFunction(u"Worksheets", 1);
  // The sheet is named after the file without its extension.
  EXPECT_EQ(static_cast<vcl::UnicodeString>(sheet.OlePropertyGet(u"Name")), u"ttemp");
  EXPECT_EQ(static_cast<vcl::UnicodeString>(sheet.OleFunction(u"Cells", 1, 1).OlePropertyGet(u"Value")), u"TNDP");
  // Row first, then column, both from 1: row 4 is the second data point, after the header, the
  // unit line and point 0, and column 3 is its dB value.
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.OleFunction(u"Cells", 4, 3).OlePropertyGet(u"Value")), -1.375);
  // A cell outside the data reads as an empty Variant, not as an error.
  EXPECT_TRUE(sheet.OleFunction(u"Cells", 9, 9).OlePropertyGet(u"Value").IsEmpty());
  vcl::TAutoArgs<2> save;
  save[1] = u"C:\\Reflect\\trace.xls";
  save[2] = -4143;
  book.OleProcedure(u"SaveAs", save);
  book.OleProcedure(u"Close");
  EXPECT_EQ(static_cast<int>(books.OlePropertyGet(u"Count")), 0);
  app.OleProcedure(u"Quit");
  // After Quit the application is gone for its clients.
  try {
    // The Variant still holds its reference, but the call behind it must fail with the
    // disconnected code.
    app.OlePropertyGet(u"Visible");
    FAIL() << "no exception";
  } catch (const vcl::EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode, RPC_E_DISCONNECTED);
  }

  std::string sheetName;
  xlsx::Cells cells = xlsx::ReadCells(Host("C/Reflect/trace.xls").string(), &sheetName);
  EXPECT_EQ(sheetName, "ttemp");
  ASSERT_EQ(cells.size(), 14u);
  EXPECT_EQ(cells[std::make_pair(1, 1)].text, "TNDP");
  EXPECT_TRUE(cells[std::make_pair(1, 2)].isNumber);
  EXPECT_EQ(cells[std::make_pair(1, 2)].number, 3);
  EXPECT_EQ(cells[std::make_pair(2, 2)].text, "km");
  EXPECT_EQ(cells[std::make_pair(2, 3)].text, "dB");
  EXPECT_DOUBLE_EQ(cells[std::make_pair(4, 2)].number, 0.002043);
  // The text -2.5e1 was taken as a number in exponent form, so it comes back as -25.
  EXPECT_DOUBLE_EQ(cells[std::make_pair(5, 3)].number, -25.0);
}

TEST_F(Spreadsheet, FailuresAreAutomationErrors)
{
  Variant app = vcl::CreateOleObject(u"Excel.Application");
  Variant books = app.OlePropertyGet(u"Workbooks");
  try {
    books.OleFunction(u"Open", u"C:\\Reflect\\missing.xls");
    FAIL() << "no exception";
  } catch (const vcl::EOleException& e) {
    // Message and source are the server's own error details, carried over into the exception.
    EXPECT_EQ(e.Message, u"The file C:\\Reflect\\missing.xls could not be found.");
    EXPECT_EQ(e.Source, u"Spreadsheet");
  }
  EXPECT_THROW(app.OleProcedure(u"NoSuchMember"), vcl::EOleSysError);
  std::ofstream(Host("C/Reflect/a.txt")) << "1\t2\n";
  Variant book = books.OleFunction(u"Open", u"C:\\Reflect\\a.txt");
  EXPECT_THROW(book.OleProcedure(u"SaveAs", u"C:\\Reflect\\a.csv", 6), vcl::EOleException);  // a format not written
  // The folder does not exist. The workbook is still open after the failed save above, so it can
  // be tried again here.
  EXPECT_THROW(book.OleProcedure(u"SaveAs", u"C:\\Missing\\a.xlsx"), vcl::EOleException);
  app.OleProcedure(u"Quit");
}

TEST(SpreadsheetMissing, WithoutRegistrationCreationFails)
{
  win::testing::TempMachine machine;
  win::SetRegistryHive(machine.Root() / "empty.hive");
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  try {
    vcl::CreateOleObject(u"Excel.Application");
    FAIL() << "no exception";
  } catch (const vcl::EOleSysError& e) {
    // The hive has no entry for the name, so the lookup already fails at turning it into a class
    // id.
    EXPECT_EQ(e.ErrorCode, CO_E_CLASSSTRING);
    EXPECT_EQ(e.Message, u"Invalid class string");
  }
  // Registered by name, but its class is not: "Class not registered".
  HKEY h = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Excel.Application\\CLSID", 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
      ERROR_SUCCESS);
  std::u16string clsid = u"{3B9C8F2E-6D41-4E7A-9C05-2F1B8A7D6E41}";
  // Written as the key's default value. The size is in bytes and includes the terminator: 38
  // characters + 1, times 2, gives 78.
  RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                 static_cast<DWORD>((clsid.size() + 1) * 2));
  RegCloseKey(h);
  try {
    vcl::CreateOleObject(u"Excel.Application");
    FAIL() << "no exception";
  } catch (const vcl::EOleSysError& e) {
    // The name now leads to a class id, so creation gets one step further and fails on the class
    // itself.
    EXPECT_EQ(e.ErrorCode, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(e.Message, u"Class not registered");
  }
  CoUninitialize();
  // Done before the machine goes out of scope, so the registry is off the hive path under its root
  // by then.
  win::SetRegistryHive({});
}

}  // namespace
