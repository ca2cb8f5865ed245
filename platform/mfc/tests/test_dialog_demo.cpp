// The class library's dialog, driven as a person would: a dialog from a
// template of a resource library, with a tree, a report list with custom
// draw, a spin with its number field and a progress bar, worked with keys
// through PreTranslateMessage and message maps, notifications reflected to
// the controls' own classes; a worker thread reports progress while a
// message box is open. Leaves a picture of the dialog in artifacts/.
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/dialog_demo.h"
#include "standin/InputInjector.h"
#include "standin/MessageBoxScript.h"
#include "win/module.h"
#include "win/user/Screen.h"

namespace {

using win::user::InputInjector;
using win::user::MessageBoxScript;

constexpr UINT WM_APP_PROGRESS = WM_APP + 10;
constexpr UINT WM_APP_DONE = WM_APP + 11;
constexpr int kSteps = 10;
constexpr COLORREF kCaptionText = RGB(0, 0, 128);
constexpr COLORREF kStripe = RGB(255, 236, 160);
constexpr COLORREF kFaultText = RGB(200, 0, 0);

// The application object sees every key first.
class CDemoApp : public CWinApp {
public:
  CDemoApp() : CWinApp(u"Demo") {}
  int measureKeys = 0;
  BOOL PreTranslateMessage(MSG* pMsg) override
  {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5)
      ++measureKeys;
    return CWinApp::PreTranslateMessage(pMsg);
  }
};

CDemoApp theApp;

// The caption colours itself (reflected WM_CTLCOLOR).
class CDemoCaption : public CStatic {
public:
  int asked = 0;
  HBRUSH CtlColor(CDC* pDC, UINT)
  {
    ++asked;
    pDC->SetTextColor(kCaptionText);
    pDC->SetBkMode(TRANSPARENT);
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoCaption, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// The tree counts its expansions and lets the dialog see them too.
class CDemoTree : public CTreeCtrl {
public:
  int expanding = 0;
  BOOL OnItemExpanding(NMHDR*, LRESULT* pResult)
  {
    ++expanding;
    *pResult = FALSE;  // allowed
    return FALSE;      // the parent sees it as well
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoTree, CTreeCtrl)
ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDING, &CDemoTree::OnItemExpanding)
END_MESSAGE_MAP()

// The list draws its rows itself: odd rows striped, faulty fibres in red.
class CDemoList : public CListCtrl {
public:
  int itemPrepaints = 0;
  int changes = 0;
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
  {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      *pResult = CDRF_NOTIFYITEMDRAW;
      return;
    case CDDS_ITEMPREPAINT: {
      ++itemPrepaints;
      int row = static_cast<int>(cd->nmcd.dwItemSpec);
      if (row % 2 == 1)
        cd->clrTextBk = kStripe;
      if (GetItemText(row, 2) == u"fault")
        cd->clrText = kFaultText;
      *pResult = CDRF_DODEFAULT;
      return;
    }
    default:
      *pResult = CDRF_DODEFAULT;
    }
  }
  BOOL OnItemChanged(NMHDR*, LRESULT*)
  {
    ++changes;
    return FALSE;  // the parent sees it as well
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CDemoList::OnCustomDraw)
ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, &CDemoList::OnItemChanged)
END_MESSAGE_MAP()

struct Fibre {
  const char16_t* name;
  const char16_t* length;
  const char16_t* state;
};

struct Span {
  const char16_t* name;
  std::vector<Fibre> fibres;
};

const std::vector<Span>& Spans()
{
  static const std::vector<Span> spans = {
      {u"Span A", {{u"A-01", u"12.40 km", u"pass"}, {u"A-02", u"12.41 km", u"pass"}}},
      {u"Span B",
       {{u"B-01", u"8.05 km", u"pass"},
        {u"B-02", u"8.07 km", u"fault"},
        {u"B-03", u"8.05 km", u"pass"},
        {u"B-04", u"3.92 km", u"fault"}}},
      {u"Span C", {{u"C-01", u"20.00 km", u"pass"}}},
  };
  return spans;
}

UINT MeasureWorker(LPVOID param);

class CDemoDialog : public CDialog {
public:
  CDemoDialog() : CDialog(IDD_DEMO) {}

  CDemoCaption m_caption;
  CDemoTree m_tree;
  CDemoList m_list;
  CSpinButtonCtrl m_spin;
  CProgressCtrl m_progress;
  int m_count = 2;

  // What the dialog saw.
  std::vector<CString> selectedSpans;
  int parentExpanding = 0;
  int parentListChanges = 0;
  int parentCustomDraws = 0;
  std::vector<int> spinDeltas;
  std::vector<int> scrollPositions;
  int progressWithBoxOpen = 0;
  int progressWithoutBox = 0;
  int measureResult = 0;
  CWinThread* worker = nullptr;

  // Run when the dialog is idle, one step at a time.
  std::vector<std::function<void(CDemoDialog&)>> steps;
  size_t nextStep = 0;

  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, u"Fibre", LVCFMT_LEFT, 60);
    m_list.InsertColumn(1, u"Length", LVCFMT_LEFT, 90);
    m_list.InsertColumn(2, u"State", LVCFMT_LEFT, 70);
    for (const Span& span : Spans()) {
      HTREEITEM item = m_tree.InsertItem(span.name);
      for (const Fibre& f : span.fibres)
        m_tree.InsertItem(f.name, item);
    }
    m_tree.SelectItem(m_tree.GetRootItem());
    m_spin.SetBuddy(GetDlgItem(IDC_COUNT));
    m_spin.SetRange32(0, 16);
    m_spin.SetPos32(m_count);
    m_progress.SetRange32(0, kSteps);
    SetWindowText(CString(MAKEINTRESOURCEW(IDS_TITLE)));
    return TRUE;  // the first control (the tree) gets the focus
  }

  void DoDataExchange(CDataExchange* pDX) override
  {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CAPTION, m_caption);
    DDX_Control(pDX, IDC_TREE, m_tree);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Control(pDX, IDC_SPIN, m_spin);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Text(pDX, IDC_COUNT, m_count);
  }

  // F5 (the measure key) starts a measurement from wherever the focus is.
  BOOL PreTranslateMessage(MSG* pMsg) override
  {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5) {
      PostMessage(WM_COMMAND, MAKEWPARAM(IDC_MEASURE, BN_CLICKED), 0);
      return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
  }

  void ShowSpan(const CString& name)
  {
    m_list.DeleteAllItems();
    for (const Span& span : Spans()) {
      if (name != span.name)
        continue;
      int row = 0;
      for (const Fibre& f : span.fibres) {
        m_list.InsertItem(row, f.name);
        m_list.SetItemText(row, 1, f.length);
        m_list.SetItemText(row, 2, f.state);
        ++row;
      }
    }
  }

  void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
  {
    auto* nm = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    CString text = m_tree.GetItemText(nm->itemNew.hItem);
    selectedSpans.push_back(text);
    if (m_tree.GetParentItem(nm->itemNew.hItem) == nullptr)
      ShowSpan(text);
    *pResult = 0;
  }
  void OnTreeExpanding(NMHDR*, LRESULT* pResult)
  {
    ++parentExpanding;
    *pResult = FALSE;
  }
  void OnListChanged(NMHDR*, LRESULT*) { ++parentListChanges; }
  void OnListCustomDraw(NMHDR*, LRESULT*) { ++parentCustomDraws; }
  void OnSpinDelta(NMHDR* pNMHDR, LRESULT* pResult)
  {
    spinDeltas.push_back(reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta);
    *pResult = 0;
  }
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
  {
    if (pScrollBar != nullptr && pScrollBar->m_hWnd == m_spin.m_hWnd && nSBCode == SB_THUMBPOSITION)
      scrollPositions.push_back(static_cast<int>(nPos));
    CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
  }

  void OnMeasure()
  {
    m_progress.SetPos(0);
    worker = AfxBeginThread(&MeasureWorker, m_hWnd, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
    ASSERT_NE(worker, nullptr);
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    measureResult = AfxMessageBox(IDS_MEASURING, MB_OKCANCEL | MB_ICONINFORMATION);
    WaitForSingleObject(worker->m_hThread, INFINITE);
    delete worker;
    worker = nullptr;
  }

  LRESULT OnProgress(WPARAM step, LPARAM)
  {
    m_progress.SetPos(static_cast<int>(step));
    bool open = false;
    for (const auto& box : MessageBoxScript::Asked())
      open = open || box.open;
    ++(open ? progressWithBoxOpen : progressWithoutBox);
    return 0;
  }

  LRESULT OnDone(WPARAM, LPARAM)
  {
    // The box has the focus: Enter presses its default button.
    InputInjector().Key(VK_RETURN);
    return 0;
  }

  // More idle calls are asked for, so a step that leaves nothing queued
  // is followed by the next one.
  LRESULT OnKickIdle(WPARAM, LPARAM)
  {
    if (nextStep < steps.size()) {
      steps[nextStep++](*this);
    } else {
      EndDialog(-2);  // the script ran out without ending the dialog
    }
    return TRUE;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoDialog, CDialog)
ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, &CDemoDialog::OnTreeSelChanged)
ON_NOTIFY(TVN_ITEMEXPANDING, IDC_TREE, &CDemoDialog::OnTreeExpanding)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, &CDemoDialog::OnListChanged)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_LIST, &CDemoDialog::OnListCustomDraw)
ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, &CDemoDialog::OnSpinDelta)
ON_WM_VSCROLL()
ON_COMMAND(IDC_MEASURE, &CDemoDialog::OnMeasure)
ON_MESSAGE(WM_APP_PROGRESS, &CDemoDialog::OnProgress)
ON_MESSAGE(WM_APP_DONE, &CDemoDialog::OnDone)
ON_MESSAGE(WM_KICKIDLE, &CDemoDialog::OnKickIdle)
END_MESSAGE_MAP()

UINT MeasureWorker(LPVOID param)
{
  auto dialog = static_cast<HWND>(param);
  // Reports only once the box is up, so every report meets it open.
  for (int i = 0; i < 20000; ++i) {
    bool open = false;
    for (const auto& box : MessageBoxScript::Asked())
      open = open || (box.open && box.box != nullptr);
    if (open)
      break;
    Sleep(1);
  }
  for (int step = 1; step <= kSteps; ++step)
    ::SendMessageW(dialog, WM_APP_PROGRESS, static_cast<WPARAM>(step), 0);
  ::SendMessageW(dialog, WM_APP_DONE, 0, 0);
  return 0;
}

std::filesystem::path ArtifactsDir()
{
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts"
                                     : std::filesystem::temp_directory_path() / "platform_mfc_artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

// True when some pixel of the window's part `area` (screen coordinates) has
// the colour.
bool HasColour(HWND window, RECT area, COLORREF colour)
{
  HBITMAP shot = win::user::ComposeWindow(window);
  if (shot == nullptr)
    return false;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, shot);
  RECT wr;
  GetWindowRect(window, &wr);
  bool found = false;
  for (int y = area.top; y < area.bottom && !found; ++y)
    for (int x = area.left; x < area.right && !found; ++x)
      found = GetPixel(mem, x - wr.left, y - wr.top) == colour;
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(shot);
  return found;
}

RECT ScreenRectOf(HWND window)
{
  RECT r;
  GetWindowRect(window, &r);
  return r;
}

class DialogDemoTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    MessageBoxScript::Reset();
    resources_ = LoadLibraryW(u"mfc_demo_res.dll");
    ASSERT_NE(resources_, nullptr) << GetLastError();
    AfxSetResourceHandle(resources_);
  }
  void TearDown() override
  {
    AfxSetResourceHandle(nullptr);
    if (resources_ != nullptr)
      FreeLibrary(resources_);
    MessageBoxScript::Reset();
  }
  HMODULE resources_ = nullptr;
};

TEST_F(DialogDemoTest, KeyboardDrivenDialogWithReflectedNotificationsAndAWorker)
{
  CDemoDialog dlg;
  theApp.m_pMainWnd = &dlg;
  theApp.measureKeys = 0;
  InputInjector keys;
  HWND dialogWindow = nullptr;
  bool captionColoured = false;
  bool stripeDrawn = false;
  bool faultDrawn = false;
  std::vector<CString> spansBeforeOk;
  std::filesystem::path png = ArtifactsDir() / "mfc_dialog_demo.png";
  auto key = [&keys](BYTE vk) { return [&keys, vk](CDemoDialog&) { keys.Key(vk); }; };

  dlg.steps = {
      [&](CDemoDialog& d) {
        // Built from the library's template, with the first tab stop focused.
        EXPECT_EQ(::GetFocus(), d.m_tree.m_hWnd);
        dialogWindow = d.m_hWnd;
        InputInjector().Key(VK_DOWN);  // Span A -> Span B
      },
      key(VK_RIGHT),  // opens Span B
      key(VK_TAB),    // to the list
      key(VK_DOWN),   // selects B-01
      key(VK_TAB),    // to the number field of the spin
      key(VK_UP),
      key(VK_UP),
      key(VK_UP),
      key(VK_F5),  // measure: worker and box
      [&](CDemoDialog& d) {
        // Everything is painted now: look at it and keep the picture.
        ASSERT_TRUE(win::user::SaveWindowToPng(d.m_hWnd, png.string().c_str())) << GetLastError();
        captionColoured = HasColour(d.m_hWnd, ScreenRectOf(d.m_caption.m_hWnd), kCaptionText);
        RECT row;
        ASSERT_TRUE(d.m_list.GetItemRect(1, &row, LVIR_BOUNDS));
        d.m_list.ClientToScreen(&row);
        stripeDrawn = HasColour(d.m_hWnd, row, kStripe);
        faultDrawn = HasColour(d.m_hWnd, ScreenRectOf(d.m_list.m_hWnd), kFaultText);
        spansBeforeOk = d.selectedSpans;
        InputInjector().Key(VK_RETURN);  // OK
      },
  };

  INT_PTR result = dlg.DoModal();
  theApp.m_pMainWnd = nullptr;

  EXPECT_EQ(result, IDOK);
  // Keys went through the tree, the list and the spin.
  EXPECT_EQ(spansBeforeOk, (std::vector<CString>{u"Span A", u"Span B"}));
  EXPECT_EQ(dlg.m_tree.expanding, 1);
  EXPECT_EQ(dlg.parentExpanding, 1);
  EXPECT_GE(dlg.m_list.changes, 1);
  EXPECT_EQ(dlg.parentListChanges, dlg.m_list.changes);
  EXPECT_EQ(dlg.spinDeltas, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(dlg.scrollPositions, (std::vector<int>{3, 4, 5}));
  // OnOK took the number back (DDX_Text).
  EXPECT_EQ(dlg.m_count, 5);
  // Custom draw stayed with the list's own class.
  EXPECT_GT(dlg.m_list.itemPrepaints, 0);
  EXPECT_EQ(dlg.parentCustomDraws, 0);
  EXPECT_GT(dlg.m_caption.asked, 0);
  // The measure key passed the application object, then the dialog.
  EXPECT_EQ(theApp.measureKeys, 1);
  // Every report of the worker was handled while the box was open.
  EXPECT_EQ(dlg.progressWithBoxOpen, kSteps);
  EXPECT_EQ(dlg.progressWithoutBox, 0);
  EXPECT_EQ(dlg.measureResult, IDOK);
  auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, u"Measuring the selected fibre...");
  EXPECT_EQ(asked[0].caption, u"Demo");
  // Owned by the main window, the dialog.
  EXPECT_EQ(asked[0].owner, dialogWindow);
  // The picture shows the colours the classes chose.
  EXPECT_TRUE(captionColoured);
  EXPECT_TRUE(stripeDrawn);
  EXPECT_TRUE(faultDrawn);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogDemoTest, AFieldThatDoesNotParseKeepsTheDialogOpen)
{
  CDemoDialog dlg;
  InputInjector keys;
  HWND focusAfterFailure = nullptr;
  HWND field = nullptr;
  bool openAfterFailure = false;
  dlg.steps = {
      [&](CDemoDialog& d) {
        field = ::GetDlgItem(d.m_hWnd, IDC_COUNT);
        d.SetDlgItemText(IDC_COUNT, u"many");
      },
      [&](CDemoDialog&) {
        MessageBoxScript::QueueAnswer(IDOK);
        keys.Key(VK_RETURN);  // OK: the number does not parse
      },
      [&](CDemoDialog& d) {
        focusAfterFailure = ::GetFocus();
        openAfterFailure = ::IsWindowVisible(d.m_hWnd) != FALSE;
        d.SetDlgItemText(IDC_COUNT, u" 7 ");
        keys.Key(VK_RETURN);
      },
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, u"Please enter an integer.");
  EXPECT_TRUE(openAfterFailure);
  // The field that failed has the focus back.
  EXPECT_EQ(focusAfterFailure, field);
  EXPECT_EQ(dlg.m_count, 7);
}

// A modal dialog that its initialisation leaves where the template put it
// opens centred on the screen; one that places itself stays there.
TEST_F(DialogDemoTest, AModalDialogLeftInPlaceIsCentred)
{
  struct Case {
    const char* name;
    bool placesItself;
  };
  for (const Case& c : {Case{"left in place", false}, Case{"placed by itself", true}}) {
    SCOPED_TRACE(c.name);
    class CPlaced : public CDemoDialog {
    public:
      bool placesItself = false;
      BOOL OnInitDialog() override
      {
        CDemoDialog::OnInitDialog();
        if (placesItself)
          SetWindowPos(nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
      }
    } dlg;
    dlg.placesItself = c.placesItself;
    RECT shown{};
    dlg.steps = {[&](CDemoDialog& d) {
      ::GetWindowRect(d.m_hWnd, &shown);
      d.EndDialog(IDOK);
    }};
    EXPECT_EQ(dlg.DoModal(), IDOK);
    if (c.placesItself) {
      EXPECT_EQ(shown.left, 7);
      EXPECT_EQ(shown.top, 9);
    } else {
      const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
      EXPECT_LE(std::abs((shown.left + shown.right) / 2 - cx / 2), 1);
      EXPECT_LE(std::abs((shown.top + shown.bottom) / 2 - cy / 2), 1);
      EXPECT_GT(shown.left, 0);
    }
  }
}

TEST_F(DialogDemoTest, TemplateInMemoryAndEndingFromOnInitDialog)
{
  LPCDLGTEMPLATE t = AfxLoadDialogTemplate(resources_, MAKEINTRESOURCEW(IDD_DEMO));
  ASSERT_NE(t, nullptr);
  DWORD size = SizeofResource(resources_, FindResourceW(resources_, MAKEINTRESOURCEW(IDD_DEMO), RT_DIALOG));
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(t), reinterpret_cast<const BYTE*>(t) + size);

  class CEndsAtOnce : public CDemoDialog {
  public:
    BOOL OnInitDialog() override
    {
      CDemoDialog::OnInitDialog();
      EndDialog(IDRETRY);
      return TRUE;
    }
  } dlg;
  dlg.m_lpszTemplateName = nullptr;
  ASSERT_TRUE(dlg.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(copy.data())));
  EXPECT_EQ(dlg.DoModal(), IDRETRY);
  EXPECT_EQ(dlg.m_hWnd, nullptr);

  // A template that is not there: -1 and no window.
  CDialog missing(999);
  EXPECT_EQ(missing.DoModal(), -1);
}

// ------------------------------------------------- dialog bar, bitmap key
class CCommandSink : public CWnd {
public:
  std::vector<UINT> commands;
  void OnZoom() { commands.push_back(IDC_BAR_ZOOM); }
  void OnKey() { commands.push_back(IDC_BAR_KEY); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCommandSink, CWnd)
ON_BN_CLICKED(IDC_BAR_ZOOM, &CCommandSink::OnZoom)
ON_BN_CLICKED(IDC_BAR_KEY, &CCommandSink::OnKey)
END_MESSAGE_MAP()

// The bar handles its key itself; the rest goes on to the owner.
class CKeyBar : public CDialogBar {
public:
  int keyClicks = 0;
  void OnKey() { ++keyClicks; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyBar, CDialogBar)
ON_BN_CLICKED(IDC_BAR_KEY, &CKeyBar::OnKey)
END_MESSAGE_MAP()

void PumpAll()
{
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

COLORREF CentreColour(HWND top, HWND control)
{
  HBITMAP shot = win::user::ComposeWindow(top);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, shot);
  RECT wr, cr;
  GetWindowRect(top, &wr);
  GetWindowRect(control, &cr);
  COLORREF c = GetPixel(mem, (cr.left + cr.right) / 2 - wr.left, (cr.top + cr.bottom) / 2 - wr.top);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(shot);
  return c;
}

TEST_F(DialogDemoTest, DialogBarPassesCommandsOnAndItsBitmapKeyDrawsItsState)
{
  CCommandSink owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_OVERLAPPED | WS_VISIBLE, 20, 20, 300, 120, nullptr, nullptr));
  CKeyBar bar;
  ASSERT_TRUE(bar.Create(&owner, IDD_BAR, CBRS_NOALIGN, IDD_BAR));
  EXPECT_EQ(bar.GetDlgCtrlID(), IDD_BAR);
  EXPECT_TRUE(bar.IsWindowVisible());
  EXPECT_GT(bar.m_sizeDefault.cx, 0);
  EXPECT_TRUE(bar.IsKindOf(RUNTIME_CLASS(CDialogBar)));

  HWND zoom = ::GetDlgItem(bar.m_hWnd, IDC_BAR_ZOOM);
  HWND keyWindow = ::GetDlgItem(bar.m_hWnd, IDC_BAR_KEY);
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BAR_ZOOM, BN_CLICKED), reinterpret_cast<LPARAM>(zoom));
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BAR_KEY, BN_CLICKED), reinterpret_cast<LPARAM>(keyWindow));
  EXPECT_EQ(owner.commands, std::vector<UINT>{IDC_BAR_ZOOM});
  EXPECT_EQ(bar.keyClicks, 1);

  CBitmapButton key;
  ASSERT_TRUE(key.SubclassDlgItem(IDC_BAR_KEY, &bar));
  EXPECT_FALSE(key.LoadBitmaps(9999));  // no such picture
  ASSERT_TRUE(key.LoadBitmaps(IDB_KEY_UP, IDB_KEY_DOWN, IDB_KEY_FOCUS));
  key.SizeToContent();
  CRect r;
  key.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 16);
  EXPECT_EQ(r.Height(), 12);

  struct Case {
    const char* state;
    std::function<void()> set;
    COLORREF colour;
  };
  const Case cases[] = {
      {"up", [] {}, RGB(0, 160, 0)},
      {"focused", [&] { key.SetFocus(); }, RGB(0, 0, 200)},
      {"pressed", [&] { key.SetState(TRUE); }, RGB(200, 0, 0)},
  };
  for (const Case& c : cases) {
    c.set();
    key.Invalidate();
    key.UpdateWindow();
    PumpAll();
    EXPECT_EQ(CentreColour(owner.m_hWnd, key.m_hWnd), c.colour) << c.state;
  }
  key.SetState(FALSE);
}

}  // namespace
