// The settings store and the program's settings on a temporary hive, with
// another process writing into the same hive meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "ToolkitTestSupport.h"
#include "appcore/AppColors.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/SchemePens.h"
#include "devui/AppConfig.h"
#include "devui/ConfigError.h"

namespace {

// Keeps the value name from each store notification in arrival order, so a test can check both how
// many changes were told and in what sequence.
class CountingStoreObserver : public CAppConfigObserver {
public:
  void OnAppConfigChanged(CAppConfig&, const CString& name) override { names.push_back(name); }
  std::vector<CString> names;
};

class CountingConfigObserver : public CConfigObserver {
public:
  void OnConfigChanged(CCEMorvikReflectConfig&) override { ++calls; }
  int calls = 0;
};

class Settings : public CoreMachineTest {
protected:
  // The order matters: the base fixture comes first because the writer is given Hive(), and the
  // store must exist before the config that is built on it. If the ASSERT fails, gtest skips the
  // test body but still runs TearDown, where resetting an empty optional does nothing.
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    writer_.emplace(Hive(), "OtherProcessValue");
    ASSERT_TRUE(writer_->Running());
    store_.emplace(u"Software\\ZRV");
    config_.emplace(*store_);
  }
  // Undoes SetUp backwards: the config goes before the store it was built on, and the writer is
  // destroyed before the base fixture is torn down.
  void TearDown() override
  {
    config_.reset();
    store_.reset();
    writer_.reset();
    CoreMachineTest::TearDown();
  }
  // Building a u16string from a pointer drops the terminating zero, so it is appended by hand. The
  // text "5" is thus passed on as two char16_t units, 4 bytes. Tests that need an unterminated
  // value call WriteRaw directly.
  void Store(const char16_t* name, const char16_t* text)
  {
    WriteRaw(u"Software\\ZRV", name, std::u16string(text) + u'\0');
  }

  std::optional<OtherWriterProcess> writer_;
  std::optional<CAppConfig> store_;
  std::optional<CCEMorvikReflectConfig> config_;
};

// Defaults of an empty key, and what stored texts read as.
TEST_F(Settings, GettersReadDefaultsAndStoredTexts)
{
  auto& c = *config_;
  EXPECT_EQ(c.GetUIDistanceUnit(), 0u);
  EXPECT_FALSE(c.GetInvertBackground());
  EXPECT_FALSE(c.GetAutoSavingEnabled());
  EXPECT_FALSE(c.GetQuerySave());
  EXPECT_TRUE(c.GetZoomToEndEvent());
  EXPECT_EQ(c.GetZoomCoeff(), 200u);
  EXPECT_EQ(c.GetSplitterType(), 1);
  EXPECT_EQ(c.GetSpanBegin(), 0);
  EXPECT_EQ(c.GetPassFailThresholdsName(), CString(u"default"));
  EXPECT_EQ(c.GetFlashFolder(), CString(u"Hard Disk"));
  EXPECT_EQ(c.GetRemovableFolder(), CString(u"Removable Disk"));
  EXPECT_EQ(c.GetAutoSavingPath(), CString(u"\\Hard Disk\\Data"));
  EXPECT_EQ(c.GetTemplateDelimeter(), CString(u"_"));
  EXPECT_EQ(c.GetPassFailThresholdsRelativeFilePath(), CString(u"etc_gui/pass_fail_thresholds.ini"));
  // These two settings have no built-in default, so an absent value throws instead of yielding a
  // fallback.
  EXPECT_THROW(c.GetLanguageSettings(), ConfigError);
  EXPECT_THROW(c.GetFontsFolderPath(), ConfigError);

  struct BoolCase {
    const char16_t* text;
    bool expected;
  };
  // ZoomToEndEvent defaults to true, so the "0" row proves that the stored text is read and not
  // the default.
  for (const BoolCase& row : {BoolCase{u"1", true}, BoolCase{u"0", false}}) {
    Store(u"ZoomToEndEvent", row.text);
    Store(u"ShowScale", row.text);
    EXPECT_EQ(c.GetZoomToEndEvent(), row.expected) << static_cast<int>(row.text[0]);
    EXPECT_EQ(c.GetShowScale(), row.expected);
  }
  // Number parsing skips leading blanks and stops at the first character that is not a digit, so
  // this text gives 350.
  Store(u"ZoomCoeff", u"  350xyz");
  EXPECT_EQ(c.GetZoomCoeff(), 350u);
  Store(u"SpanBegin", u"-12");
  EXPECT_EQ(c.GetSpanBegin(), -12);
  Store(u"DefaultLanguageDLL", u"uistrings_ru.dll");
  const LanguageSettings language = c.GetLanguageSettings();
  EXPECT_EQ(language.languageDll, CString(u"uistrings_ru.dll"));
  EXPECT_EQ(language.reportLanguage, CString(u"Eng"));
  // The general font is stored first to show the fallback while EngReportFont is absent. Once the
  // value carrying the language prefix exists, it wins.
  Store(u"DefaultReportFont", u"DejaVuSans.ttf");
  EXPECT_EQ(c.GetReportFont(u"Eng"), CString(u"DejaVuSans.ttf"));
  Store(u"EngReportFont", u"Liberation.ttf");
  EXPECT_EQ(c.GetReportFont(u"Eng"), CString(u"Liberation.ttf"));
}

TEST_F(Settings, DistanceUnitAboveMilesFallsBackToKilometres)
{
  // 4 is the highest unit accepted. Reading and writing treat larger numbers differently: a stored
  // 5 quietly reads as 0, while passing 7 to the setter is fatal.
  Store(u"UIDistanceUnit", u"4");
  EXPECT_EQ(config_->GetUIDistanceUnit(), 4u);
  Store(u"UIDistanceUnit", u"5");
  EXPECT_EQ(config_->GetUIDistanceUnit(), 0u);
  ExpectFatal([&] { config_->SetUIDistanceUnit(7); });
}

// A value equal to the stored one is not written and nobody is told; a new
// one is written as text with its terminating zero and told once to each.
TEST_F(Settings, WritesOnlyChangesAndTellsObserversInOrder)
{
  CountingStoreObserver storeObserver;
  CountingConfigObserver first, second;
  store_->AddObserver(&storeObserver);
  config_->AddObserver(&first);
  config_->AddObserver(&second);

  // The lone character takes 2 bytes. A rewrite would add the zero and make it 4, so the size read
  // back below reveals whether the setter wrote anything.
  WriteRaw(u"Software\\ZRV", u"BeepAfterMeas", u"1");  // stored without its zero
  config_->SetBeepAfterMeas(true);
  DWORD size = 0;
  ReadRaw(u"Software\\ZRV", u"BeepAfterMeas", &size);
  EXPECT_EQ(size, 2u) << "an equal value was written again";
  EXPECT_TRUE(storeObserver.names.empty());
  EXPECT_EQ(first.calls, 0);

  config_->SetBeepAfterMeas(false);
  // The explicit length 2 keeps the zero inside the expected string; without it the constructor
  // would stop at that zero and the comparison would fail.
  EXPECT_EQ(ReadRaw(u"Software\\ZRV", u"BeepAfterMeas"), std::u16string(u"0\0", 2));
  config_->SetSpanBegin(-3);
  config_->SetSpanBegin(-3);
  // 200 is also what the getter returns for an absent value, so the comparison must be with what
  // is stored, not with the default.
  config_->SetZoomCoeff(200);  // absent counts as changed: written
  config_->SetPassFailThresholdsName(u"мой");
  config_->SetPassFailThresholdsName(u"мой");
  EXPECT_EQ(ReadRaw(u"Software\\ZRV", u"SpanBegin"), std::u16string(u"-3\0", 3));
  // Four changes count: BeepAfterMeas, SpanBegin, ZoomCoeff and the thresholds name. The repeated
  // -3 and the repeated name add nothing.
  ASSERT_EQ(storeObserver.names.size(), 4u);
  EXPECT_EQ(storeObserver.names[0], CString(u"BeepAfterMeas"));
  // The stored value name is spelled differently from the setter, and this spelling is what finds
  // existing settings.
  EXPECT_EQ(storeObserver.names[3], CString(u"PassFailedThresholdsName"));
  EXPECT_EQ(first.calls, 4);
  EXPECT_EQ(second.calls, 4);
  EXPECT_EQ(config_->GetPassFailThresholdsName(), CString(u"мой"));

  config_->RemoveObserver(&first);
  config_->SetShowScale(true);
  EXPECT_EQ(first.calls, 4);
  EXPECT_EQ(second.calls, 5);
  // The device-state list is told only when asked to.
  CountingConfigObserver deviceState;
  config_->AddDeviceStateObserver(&deviceState);
  config_->SetShowScale(false);
  EXPECT_EQ(deviceState.calls, 0);
  config_->NotifyDeviceStateObservers();
  EXPECT_EQ(deviceState.calls, 1);
  store_->RemoveObserver(&storeObserver);
  ExpectFatal([&] { config_->AddObserver(nullptr); });
}

TEST_F(Settings, WriteIntoMissingKeyIsFatal)
{
  // A store on a missing key can be constructed and read, giving no value or the caller's default.
  // Only the write fails.
  CAppConfig missing(u"Software\\Nowhere");
  EXPECT_FALSE(missing.QueryString(u"X").has_value());
  EXPECT_EQ(missing.GetString(u"X", u"d"), CString(u"d"));
  const auto failure = ExpectFatal([&] { missing.SetString(u"X", u"1"); });
  // The text of the failed check is compared letter for letter, so editing that expression in the
  // store breaks this test.
  EXPECT_EQ(failure.expression, "SetRegKeyValue(applicationSpecicKey, key, strVal)");
}

// A variant is stored as two texts, the name plus T for the type and plus V for the value: VT_I4
// is 3, so the port becomes "3" and "-17". Observers are told once per variant, under the name
// without a suffix.
TEST_F(Settings, VariantsAreTypeAndValuePairs)
{
  CountingStoreObserver observer;
  store_->AddObserver(&observer);
  VARIANT port;
  VariantInit(&port);
  port.vt = VT_I4;
  port.lVal = -17;
  store_->SetVariant(u"LastRemoteDevicePort", port);
  store_->SetVariant(u"LastRemoteDevicePort", port);
  EXPECT_EQ(ReadRaw(u"Software\\ZRV", u"LastRemoteDevicePortT"), std::u16string(u"3\0", 2));
  EXPECT_EQ(ReadRaw(u"Software\\ZRV", u"LastRemoteDevicePortV"), std::u16string(u"-17\0", 4));
  auto back = store_->QueryVariant(u"LastRemoteDevicePort");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->vt, VT_I4);
  EXPECT_EQ(back->lVal, -17);

  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"Телефон");
  store_->SetVariant(u"LastRemoteDeviceName", name);
  store_->SetVariant(u"LastRemoteDeviceName", name);  // texts are always rewritten
  auto text = store_->QueryVariant(u"LastRemoteDeviceName");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(std::u16string(text->bstrVal), u"Телефон");
  // The variant returned by QueryVariant holds its own string, separate from the one in name, so
  // each needs its own VariantClear.
  VariantClear(&*text);
  VariantClear(&name);
  EXPECT_FALSE(store_->QueryVariant(u"LastRemoteDeviceAddress").has_value());
  // One notification for the port, whose equal second write is skipped, and two for the name,
  // which is rewritten each time.
  ASSERT_EQ(observer.names.size(), 3u);
  EXPECT_EQ(observer.names[0], CString(u"LastRemoteDevicePort"));
  store_->RemoveObserver(&observer);
}

TEST_F(Settings, IdentNameIsWrittenWithoutTellingObservers)
{
  CountingConfigObserver observer;
  config_->AddObserver(&observer);
  // The name goes into the separate Ident key, not under Software\ZRV.
  store_->SetIdentName(u"RFL-7 №12");
  EXPECT_EQ(ReadRaw(u"Ident", u"Name"), std::u16string(u"RFL-7 №12") + u'\0');
  EXPECT_EQ(observer.calls, 0);
}

TEST_F(Settings, TouchFlagOnlyForOne)
{
  struct Case {
    const char16_t* text;
    bool touch;
  };
  // 65537 is 0x10001, whose low 16 bits are 1, and it counts as touch just like "1".
  for (const Case& row : {Case{u"1", true}, Case{u"2", false}, Case{u"0", false}, Case{u"65537", true}}) {
    WriteRaw(u"SOFTWARE\\Quendor", u"isTouchPresent", std::u16string(row.text) + u'\0');
    // A fresh config is built after each write, so the result does not depend on whether the flag
    // is read at construction or on each call.
    CCEMorvikReflectConfig config(*store_);
    EXPECT_EQ(config.IsTouchPresent(), row.touch) << std::string(row.text, row.text + 1);
  }
  EXPECT_FALSE(config_->IsRemoteControlEnabled());
}

// Template parts: text and "position_state"; broken properties count as
// not stored.
TEST_F(Settings, TemplatePartsAndDelimiters)
{
  config_->SetTemplatePartText(tpCableID, u"K12");
  config_->SetTemplatePartProperties(tpCableID, {3, 1});
  EXPECT_EQ(ReadRaw(u"Software\\ZRV", u"TNameCableIDProperties"), std::u16string(u"3_1\0", 4));
  TemplatePart part = config_->GetTemplatePart(tpCableID);
  EXPECT_EQ(part.text, CString(u"K12"));
  ASSERT_TRUE(part.properties.has_value());
  EXPECT_EQ(part.properties->position, 3);
  EXPECT_EQ(part.properties->state, 1);
  // In turn: no position, a position just above the highest one accepted below (7), a two-digit
  // position, no separator, no state, and a position that is not a number.
  for (const char16_t* broken : {u"_1", u"8_1", u"12_2", u"3", u"3_", u"x_1"}) {
    Store(u"TNameJobIDProperties", broken);
    EXPECT_FALSE(config_->GetTemplatePart(tpJobID).properties.has_value());
  }
  Store(u"TNameJobIDProperties", u"7_2");
  EXPECT_EQ(config_->GetTemplatePart(tpJobID).properties->position, 7);
  struct Delimiter {
    const char16_t* index;
    const char16_t* text;
  };
  // Index 2 is a valid choice meaning no delimiter at all, whereas the unknown indexes 3 and 99
  // fall back to the underscore.
  for (const Delimiter& row : {Delimiter{u"0", u"_"}, Delimiter{u"1", u"-"}, Delimiter{u"2", u""},
                               Delimiter{u"3", u"_"}, Delimiter{u"99", u"_"}}) {
    Store(u"TemplateDelimeterNum", row.index);
    EXPECT_EQ(config_->GetTemplateDelimeter(), CString(row.text));
  }
}

// A value another process keeps rewriting with texts of two lengths reads
// as one of them, whole, every time.
TEST_F(Settings, ValueRewrittenByAnotherProcessReadsWhole)
{
  // Both texts must match what the writer process stores. The jump from 5 to 300 characters
  // matters because a value can grow between asking for its size and fetching it; many reads make
  // hitting that moment likely.
  const CString longText(std::u16string(300, u'L').c_str());
  for (int i = 0; i < 2000; ++i) {
    auto value = store_->QueryString(u"OtherProcessValue");
    ASSERT_TRUE(value.has_value());
    ASSERT_TRUE(*value == CString(u"short") || *value == longText) << value->GetLength();
  }
}

TEST(ColourSchemes, DefaultsAndInvertedScheme)
{
  CAppColors normal(nullptr), inverted(nullptr);
  normal.Load(false);
  inverted.Load(true);
  struct Case {
    AppColorRole role;
    COLORREF normal;
    COLORREF inverted;
  };
  // Each inverted channel is 255 minus the normal one: (0, 110, 255) becomes (255, 145, 0).
  for (const Case& row :
       {Case{acLeftMarker, RGB(0, 110, 255), RGB(255, 145, 0)}, Case{acAreaSplice, RGB(255, 110, 0), RGB(0, 145, 255)},
        Case{acGrid, RGB(128, 64, 0), RGB(127, 191, 255)}, Case{acWeldSplice, RGB(0, 0, 0), RGB(255, 255, 255)},
        Case{acInactiveMarker, RGB(166, 166, 166), RGB(89, 89, 89)}}) {
    EXPECT_EQ(normal.Get(row.role), row.normal) << row.role;
    EXPECT_EQ(inverted.Get(row.role), row.inverted) << row.role;
  }
}

TEST(ColourSchemes, PenSetKeepsSeventeenPensAcrossSwitches)
{
  CAppColors normal(nullptr), inverted(nullptr);
  normal.Load(false);
  inverted.Load(true);
  // Raw handles are noted before each switch and once after the last, so they can still be
  // examined when the pen objects are gone.
  std::vector<HGDIOBJ> released;
  {
    SchemePens pens(normal);
    // The last round has i = 4, which is even, so the set ends up inverted and the grid pen below
    // is expected in the inverted colour.
    for (int i = 0; i < 5; ++i) {
      for (const auto& pen : pens.pens)
        if (pen)
          released.push_back(pen->m_hObject);
      RecreateSchemePens(pens, i % 2 == 0 ? inverted : normal);
    }
    int filled = 0;
    for (const auto& pen : pens.pens)
      filled += pen ? 1 : 0;
    EXPECT_EQ(filled, 17);
    EXPECT_FALSE(pens.pens[5]);
    EXPECT_FALSE(pens.pens[6]);
    LOGPEN grid{};
    pens.pens[15]->GetLogPen(&grid);
    EXPECT_EQ(grid.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(grid.lopnColor, RGB(127, 191, 255));
    LOGPEN approximation{};
    pens.pens[10]->GetLogPen(&approximation);
    EXPECT_EQ(approximation.lopnWidth.x, 4);
    for (const auto& pen : pens.pens)
      if (pen)
        released.push_back(pen->m_hObject);
  }
  // Six generations of 17 pens: one noted before each of the five switches, and the final set.
  EXPECT_EQ(released.size(), 6u * 17u);
  // This must run after the block above has destroyed the pen set. GetObjectType returns 0 for a
  // handle that no longer names an object, so a leaked pen would show up here.
  for (HGDIOBJ pen : released)
    EXPECT_EQ(GetObjectType(pen), 0u);
}

}  // namespace
