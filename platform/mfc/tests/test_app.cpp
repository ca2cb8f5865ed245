// The application object: its start (AfxWinMain), profile values under its
// registry key and its message boxes.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <vector>

#include "standin/MessageBoxScript.h"
#include "win/TempMachine.h"

namespace {

// The test chooses what InitInstance returns and counts its calls. The 17 from ExitInstance is
// distinctive enough to recognise as the exit code.
class CTestApp : public CWinApp {
public:
  CTestApp() : CWinApp(u"ProfileTest") {}
  int initCalls = 0;
  BOOL initResult = FALSE;
  BOOL InitInstance() override
  {
    ++initCalls;
    return initResult;
  }
  int ExitInstance() override { return 17; }
};

// The CWinApp constructor makes this global the application object before any test runs. The tests
// share it, so each must set or restore the state it depends on.
CTestApp theApp;

TEST(AppTest, TheApplicationIsTheMainThreadsObject)
{
  EXPECT_EQ(AfxGetApp(), &theApp);
  EXPECT_EQ(AfxGetThread(), &theApp);
  EXPECT_EQ(CString(AfxGetAppName()), u"ProfileTest");
}

TEST(AppTest, WinMainEndsWithExitInstanceWhenInitInstanceDeclines)
{
  theApp.initCalls = 0;
  theApp.initResult = FALSE;
  // With FALSE from InitInstance no message loop starts, so the call returns here with
  // ExitInstance's value instead of waiting for messages.
  EXPECT_EQ(AfxWinMain(nullptr, nullptr, const_cast<LPTSTR>(u"-x"), SW_SHOW), 17);
  EXPECT_EQ(theApp.initCalls, 1);
  EXPECT_EQ(CString(theApp.m_lpCmdLine), u"-x");
}

TEST(AppTest, ProfileValuesLiveUnderTheRegistryKey)
{
  win::testing::TempMachine machine;
  // The cast selects the string overload, as a bare null would also suit the one taking a resource
  // id.
  theApp.SetRegistryKey(static_cast<LPCTSTR>(nullptr));
  // No key yet: defaults, and nothing written.
  EXPECT_EQ(theApp.GetProfileString(u"Colors", u"Grid", u"1, 2, 3"), u"1, 2, 3");
  EXPECT_FALSE(theApp.WriteProfileString(u"Colors", u"Grid", u"4, 5, 6"));
  EXPECT_EQ(theApp.GetProfileInt(u"Settings", u"Check", 9), 9u);

  theApp.SetRegistryKey(u"Lab");
  // Setting the key stores no values, so the default still comes back until the first write.
  EXPECT_EQ(theApp.GetProfileString(u"Colors", u"Grid", u"1, 2, 3"), u"1, 2, 3");
  EXPECT_TRUE(theApp.WriteProfileString(u"Colors", u"Grid", u"4, 5, 6"));
  EXPECT_TRUE(theApp.WriteProfileInt(u"Settings", u"Check", -2));
  const BYTE stamp[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(theApp.WriteProfileBinary(u"State", u"Last", stamp, sizeof stamp));

  EXPECT_EQ(theApp.GetProfileString(u"Colors", u"Grid"), u"4, 5, 6");
  // GetProfileInt returns an unsigned value, so -2 comes back as 4294967294 and needs the cast to
  // compare equal.
  EXPECT_EQ(static_cast<int>(theApp.GetProfileInt(u"Settings", u"Check", 0)), -2);
  std::vector<BYTE> back;
  EXPECT_TRUE(theApp.GetProfileBinary(u"State", u"Last", back));
  EXPECT_EQ(back, std::vector<BYTE>(stamp, stamp + 8));

  // Stored where the rule says: HKCU\Software\<key>\<application>\<section>.
  HKEY key = nullptr;
  // ASSERT rather than EXPECT, because the query and the close below need an open key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Lab\\ProfileTest\\Colors", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0;
  // With no data buffer the query reports only the type.
  EXPECT_EQ(RegQueryValueExW(key, u"Grid", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  RegCloseKey(key);

  // A value of another type is not taken for the one asked.
  EXPECT_EQ(theApp.GetProfileInt(u"Colors", u"Grid", 5), 5u);
  EXPECT_EQ(theApp.GetProfileString(u"Settings", u"Check", u"none"), u"none");
  EXPECT_FALSE(theApp.GetProfileBinary(u"Colors", u"Grid", back));

  // Removing an entry, then the section.
  EXPECT_TRUE(theApp.WriteProfileString(u"Colors", u"Grid", nullptr));
  EXPECT_EQ(theApp.GetProfileString(u"Colors", u"Grid", u"gone"), u"gone");
  // A null entry name removes the whole section, so the integer stored as Check goes with it.
  EXPECT_TRUE(theApp.WriteProfileString(u"Settings", nullptr, nullptr));
  EXPECT_EQ(theApp.GetProfileInt(u"Settings", u"Check", 3), 3u);
  // theApp outlives this test, so the key is cleared for the tests that follow.
  theApp.SetRegistryKey(static_cast<LPCTSTR>(nullptr));
}

TEST(AppTest, MessageBoxesCarryTheApplicationsName)
{
  win::user::MessageBoxScript::Reset();
  // The answer must be queued before the call, since AfxMessageBox returns only once the box is
  // answered.
  win::user::MessageBoxScript::QueueAnswer(IDNO);
  EXPECT_EQ(AfxMessageBox(u"Delete the trace?", MB_YESNO), IDNO);
  auto asked = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, u"ProfileTest");
  EXPECT_EQ(asked[0].text, u"Delete the trace?");
  // The script is shared state, so the recorded box is cleared for later tests.
  win::user::MessageBoxScript::Reset();
}

}  // namespace
