// The desktop program's frame in miniature, built from the library as a
// program would: an MDI frame with a ribbon fed by an action manager,
// actions updated at idle time, trace windows opened through the scripted
// open dialog, each with a paint box drawn with XOR markers, a worker
// thread that synchronises with the main thread while WaitFor runs, the
// frame's close query asking every child in order, and a picture of the
// whole frame (artifacts/vcl_frame.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/CommonDialogScript.h"
#include "standin/InputInjector.h"
#include "vcl/ActnList.h"
#include "vcl/ActnMan.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FileUtils.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Ribbon.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"
#include "win/TempMachine.h"
#include "win/thread.h"
#include "win/user/Screen.h"

using namespace vcl;
using win::user::CommonDialogScript;
using win::user::InputInjector;

namespace {

std::filesystem::path ArtifactsFolder()
{
  const char* bin = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path p = std::filesystem::path(bin ? bin : ".") / "artifacts";
  std::filesystem::create_directories(p);
  return p;
}

// A trace window: a paint box that draws a decaying curve and, over it,
// the markers in XOR, so moving a marker redraws only the marker.
class TTraceForm : public TForm {
public:
  TTraceForm(TComponent* AOwner, const UnicodeString& file, std::vector<std::string>* log) : TForm(AOwner), log_(log)
  {
    SetFormStyle(fsMDIChild);
    SetCaption(file);
    SetBounds(0, 0, 360, 240);
    Box = new TPaintBox(this);
    Box->SetParent(this);
    Box->SetAlign(alClient);
    Box->OnPaint = [this](TObject*) { PaintTrace(); };
    OnCloseQuery = [this](TObject*, bool& canClose) {
      log_->push_back("query " + Title());
      canClose = AllowClose;
    };
  }

  std::string Title() const
  {
    std::string n;
    const UnicodeString caption = Caption();
    for (char16_t c : caption.u16())
      n += static_cast<char>(c < 128 ? c : '?');
    return n;
  }

  // Draws (or, drawn again, takes away) the marker at x.
  void XorMarker(int x)
  {
    TCanvas* c = Box->Canvas();
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->MoveTo(x, 0);
    c->LineTo(x, Box->Height());
    c->Pen()->SetMode(pmCopy);
  }

  TPaintBox* Box = nullptr;
  std::vector<int> Markers;
  bool AllowClose = true;

private:
  void PaintTrace()
  {
    TCanvas* c = Box->Canvas();
    c->Brush()->SetColor(clBlack);
    c->FillRect(TRect(0, 0, Box->Width(), Box->Height()));
    c->Pen()->SetColor(clLime);
    for (int x = 0; x < Box->Width(); ++x) {
      int y = 10 + static_cast<int>((Box->Height() - 30) * (1.0 - std::exp(-x / 120.0)));
      if (x == 0)
        c->MoveTo(x, y);
      else
        c->LineTo(x, y);
    }
    for (int m : Markers)
      XorMarker(m);
  }

  std::vector<std::string>* log_;
};

class TFrameForm : public TForm {
public:
  explicit TFrameForm(TComponent* AOwner) : TForm(AOwner)
  {
    SetFormStyle(fsMDIForm);
    SetCaption(u"Lumivex");
    SetPosition(poDesigned);
    SetBounds(20, 20, 900, 620);
    Manager = new TActionManager(this);
    OpenAction = NewAction(u"Open");
    OpenAction->OnExecute = [this](TObject*) { OpenTrace(); };
    MarkerAction = NewAction(u"Marker");
    MarkerAction->OnExecute = [this](TObject*) { AddMarker(); };
    MarkerAction->OnUpdate = [this](TObject*) {
      ++MarkerUpdates;
      MarkerAction->SetEnabled(ActiveMDIChild() != nullptr);
    };
    CascadeAction = NewAction(u"Cascade");
    CascadeAction->OnExecute = [this](TObject*) { Cascade(); };

    Ribbon = new TRibbon(this);
    Ribbon->SetParent(this);
    Ribbon->SetAlign(alTop);
    Ribbon->SetHeight(145);
    Ribbon->SetCaption(u"Lumivex Desktop");
    Ribbon->SetActionManager(Manager);
    TRibbonTabItem* trace = Ribbon->Tabs()->Add();
    trace->SetCaption(u"Trace");
    TRibbonTabItem* view = Ribbon->Tabs()->Add();
    view->SetCaption(u"View");
    TRibbonGroup* file = Group(u"File", trace);
    Item(file, OpenAction)->SetButtonSize(bsLarge);
    TRibbonGroup* markers = Group(u"Event Markers", trace);
    Item(markers, MarkerAction)->SetButtonSize(bsLarge);
    Item(Group(u"Windows", view), CascadeAction);

    Status = new TStatusBar(this);
    Status->SetParent(this);
    Status->SetSimplePanel(true);
    Status->SetSimpleText(u"Ready");

    Dialog = new TOpenDialog(this);
    Dialog->SetFilter(u"Traces (*.sor)|*.sor");
    Dialog->SetInitialDir(u"C:\\traces");
    Dialog->SetOptions(Dialog->Options() << ofFileMustExist);
    OnCloseQuery = [this](TObject*, bool&) { Log.push_back("query frame"); };
    OnClose = [this](TObject*, TCloseAction&) { Log.push_back("close frame"); };
  }

  TAction* NewAction(const char16_t* caption)
  {
    auto* a = new TAction(this);
    a->SetActionList(Manager);
    a->SetCaption(caption);
    return a;
  }
  TRibbonGroup* Group(const char16_t* caption, TRibbonTabItem* tab)
  {
    auto* g = new TRibbonGroup(this);
    g->SetCaption(caption);
    g->SetPage(tab->Page());
    Manager->ActionBars()->Add()->SetActionBar(g);
    return g;
  }
  TActionClientItem* Item(TRibbonGroup* group, TAction* action)
  {
    TActionClientItem* item = Manager->ActionBars()->FindActionBar(group)->Items()->Add();
    item->SetAction(action);
    return item;
  }

  void OpenTrace()
  {
    if (!Dialog->Execute())
      return;
    auto* child = new TTraceForm(this, ExtractFileName(Dialog->FileName()), &Log);
    child->Show();
    Status->SetSimpleText(Dialog->FileName());
  }
  void AddMarker()
  {
    auto* child = static_cast<TTraceForm*>(ActiveMDIChild());
    int x = 40 + 60 * static_cast<int>(child->Markers.size());
    child->Markers.push_back(x);
    child->XorMarker(x);
  }

  TActionManager* Manager = nullptr;
  TAction* OpenAction = nullptr;
  TAction* MarkerAction = nullptr;
  TAction* CascadeAction = nullptr;
  TRibbon* Ribbon = nullptr;
  TStatusBar* Status = nullptr;
  TOpenDialog* Dialog = nullptr;
  int MarkerUpdates = 0;
  std::vector<std::string> Log;
};

// A worker that hands the main thread its result while the main thread is
// blocked in WaitFor.
class TLoader : public TThread {
public:
  explicit TLoader(TTraceForm* form) : TThread(true), form_(form) {}
  ~TLoader() override
  {
    Terminate();
    if (Started() && !Finished())
      WaitFor();
  }
  DWORD RanOn = 0;

protected:
  void Execute() override
  {
    Synchronize([this] {
      RanOn = GetCurrentThreadId();
      form_->SetCaption(form_->Caption() + u" (loaded)");
    });
    ReturnValue = 7;
  }

private:
  TTraceForm* form_;
};

class AcceptanceTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    CommonDialogScript::Reset();
    machine.Write("C/traces/span-1550.sor", "x");
    machine.Write("C/traces/span-1310.sor", "x");
    saved = Application;
    app = std::make_unique<TApplication>(nullptr);
    Application = app.get();
    app->Initialize();
    Application->CreateForm(frame);
    frame->Show();
    SetForegroundWindow(frame->Handle());
    Pump();
  }
  void TearDown() override
  {
    CommonDialogScript::Reset();
    app.reset();
    Application = saved;
    Pump();
  }
  static void Pump()
  {
    for (int i = 0; i < 3; ++i)
      Application->ProcessMessages();
  }
  // The loop until the queue is empty and the idle work ran once.
  void RunIdle()
  {
    int marker = 0;
    PostMessageW(app->Handle(), WM_NULL, 0, 0);
    app->RegisterIdleUpdate(reinterpret_cast<TObject*>(&marker), [this] { app->Terminate(); });
    app->Run();
    app->UnregisterIdleUpdate(reinterpret_cast<TObject*>(&marker));
  }
  void ClickRibbon(TAction* action)
  {
    TActionClientItem* item = frame->Manager->FindItemByAction(action);
    ASSERT_NE(item, nullptr);
    TRect r = frame->Ribbon->ItemRect(item);
    ASSERT_GT(r.Right, r.Left);
    TPoint p = frame->Ribbon->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    input.Click(POINT{p.X, p.Y});
    Pump();
  }
  TTraceForm* Open(const char16_t* file)
  {
    CommonDialogScript::QueueFiles({file});
    ClickRibbon(frame->OpenAction);
    return static_cast<TTraceForm*>(frame->ActiveMDIChild());
  }

  win::testing::TempMachine machine;
  TApplication* saved = nullptr;
  std::unique_ptr<TApplication> app;
  TFrameForm* frame = nullptr;
  InputInjector input;
};

TEST_F(AcceptanceTest, TheFrameWorksAsTheDesktopProgramUsesIt)
{
  // Idle time: without a trace window the marker command is off.
  int before = frame->MarkerUpdates;
  RunIdle();
  EXPECT_GT(frame->MarkerUpdates, before);
  EXPECT_FALSE(frame->MarkerAction->Enabled());

  // Two traces through the ribbon and the open dialog.
  TTraceForm* first = Open(u"span-1550.sor");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Caption(), u"span-1550.sor");
  TTraceForm* second = Open(u"C:\\traces\\span-1310.sor");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(frame->MDIChildCount(), 2);
  EXPECT_EQ(frame->MDIChildren(0), second);
  EXPECT_EQ(frame->Status->SimpleText(), u"C:\\traces\\span-1310.sor");
  ASSERT_EQ(CommonDialogScript::Asked().size(), 2u);
  EXPECT_EQ(CommonDialogScript::Asked()[0].folder, u"C:\\traces");

  // Idle time again: now the marker command is on, and its ribbon button runs it.
  RunIdle();
  EXPECT_TRUE(frame->MarkerAction->Enabled());
  UpdateWindow(second->Handle());
  Pump();
  HWND boxWindow = second->Handle();
  TPoint boxOnScreen = second->Box->ClientToScreen(TPoint(0, 0));
  POINT origin{boxOnScreen.X, boxOnScreen.Y};
  ScreenToClient(boxWindow, &origin);
  auto pixel = [&](int x, int y) {
    HDC dc = GetDC(boxWindow);
    COLORREF c = GetPixel(dc, origin.x + x, origin.y + y) & 0xFFFFFF;
    ReleaseDC(boxWindow, dc);
    return c;
  };
  COLORREF under = pixel(40, 5);
  ClickRibbon(frame->MarkerAction);
  ASSERT_EQ(second->Markers, (std::vector<int>{40}));
  COLORREF marked = pixel(40, 5);
  EXPECT_EQ(marked, under ^ 0xFFFFFF);
  // XOR drawn twice takes the marker away again.
  second->XorMarker(40);
  EXPECT_EQ(pixel(40, 5), under);
  second->XorMarker(40);

  // A worker that synchronises while the main thread waits for it.
  {
    TLoader loader(first);
    loader.Start();
    EXPECT_EQ(loader.WaitFor(), 7);
    EXPECT_EQ(loader.RanOn, GetCurrentThreadId());
  }
  EXPECT_EQ(first->Caption(), u"span-1550.sor (loaded)");

  // A picture of the frame to look at.
  frame->Cascade();
  RedrawWindow(frame->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  std::filesystem::path png = ArtifactsFolder() / "vcl_frame.png";
  ASSERT_TRUE(win::user::SaveWindowToPng(frame->Handle(), png.string().c_str()));
  EXPECT_GT(std::filesystem::file_size(png), 4000u);

  // Closing the frame asks the children in z order; a refusal keeps all.
  second->AllowClose = false;
  frame->Close();
  Pump();
  EXPECT_EQ(frame->Log, (std::vector<std::string>{"query span-1310.sor"}));
  EXPECT_EQ(frame->MDIChildCount(), 2);
  frame->Log.clear();
  second->AllowClose = true;
  frame->Close();
  Pump();
  EXPECT_EQ(frame->Log, (std::vector<std::string>{"query span-1310.sor", "query span-1550.sor (loaded)", "query frame",
                                                  "close frame"}));
}

}  // namespace
