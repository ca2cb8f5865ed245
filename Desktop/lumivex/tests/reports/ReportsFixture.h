// Report pages, print jobs and the report wizard: synthetic traces, the
// English caption library, a registry of the test's own with its printers,
// and waits that pump the main thread until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../FrameFixture.h"
#include "SyntheticTrace.h"
#include "cloud/TRwTraceData.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/CommonDialogScript.h"
#include "standin/MessageBoxScript.h"
#include "vcl/AnsiString.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"
#include "win/handle.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/winspool.h"

extern const char LINK_DATA[];
extern const char REPORT_CAPTIONS[];

class ReportsTest : public ProgramFolderTest {
protected:
  void SetUp() override
  {
    ProgramFolderTest::SetUp();
    win::SetRegistryHive(root_ / "registry.hive");
    win::user::MessageBoxScript::Reset();
    win::user::CommonDialogScript::Reset();
  }
  void TearDown() override
  {
    win::user::MessageBoxScript::Reset();
    win::user::CommonDialogScript::Reset();
    traces_.clear();
    win::SetRegistryHive({});
    ProgramFolderTest::TearDown();
  }

  // The caption library as the program names a file of the machine.
  static vcl::AnsiString Captions() { return vcl::AnsiString("Z:" + std::string(REPORT_CAPTIONS)); }
  // The font of the PDF reports, a file of the machine.
  static vcl::AnsiString Fonts() { return vcl::AnsiString("Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }

  // A synthetic trace of a link description, owned by the test.
  TSorData* Trace(const std::string& link = "short-1310-clean.link")
  {
    LinkDescription description;
    std::string error;
    EXPECT_TRUE(LoadLinkDescription(std::string(LINK_DATA) + "/" + link, description, error)) << error;
    auto data = std::make_unique<TSorData>();
    FillSorData(AcquireSyntheticTrace(description), 1700000000u, 1700000000, *data);
    traces_.push_back(std::move(data));
    return traces_.back().get();
  }
  TRwTraceDataList List(int count)
  {
    TRwTraceDataList list;
    for (int i = 0; i < count; ++i)
      list.push_back({Trace(), "trace" + std::to_string(i + 1) + ".sor", ""});
    return list;
  }
  // Writes a trace file under a program-folder name (Windows path).
  void WriteTraceFile(const std::u16string& path, const std::string& link = "short-1310-clean.link")
  {
    TSorData* data = Trace(link);
    TSorFile out("wb", path.c_str());
    ASSERT_EQ(out.GetStatus(), 0);
    data->Write(out);
    ASSERT_EQ(out.GetStatus(), 0);
  }

  // Serves the main thread's hand-overs and messages until the condition
  // holds; false after a generous time.
  static bool WaitUntil(const std::function<bool()>& done, int seconds = 120)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      vcl::CheckSynchronize(20);
      vcl::Application->ProcessMessages();
    }
    return true;
  }

  // Waits until a worker hands a method over to the main thread: each
  // hand-over wakes the application's window with WM_NULL, taken here
  // without serving the hand-over (the list is served by whoever looks).
  static bool WaitForHandOver(int seconds = 120)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const HWND app = vcl::Application->Handle();
    MSG m;
    while (true) {
      if (PeekMessageW(&m, app, 0, 0, PM_REMOVE)) {
        if (m.message == WM_NULL)
          return true;
        DispatchMessageW(&m);
        continue;
      }
      if (std::chrono::steady_clock::now() > end)
        return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
    }
  }

  // A handle of a thread that frees itself, to wait for the end of its
  // system thread (after its own deletion) before the test goes.
  static HANDLE KeepThreadHandle(vcl::TThread* thread)
  {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread->Handle(), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
  }
  static bool WaitThreadGone(HANDLE thread)
  {
    if (!thread)
      return false;
    const bool gone = WaitUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
    CloseHandle(thread);
    return gone;
  }

  std::filesystem::path PrintJobs() const { return root_ / "share" / "print"; }
  std::vector<std::filesystem::path> JobFolders() const
  {
    std::vector<std::filesystem::path> jobs;
    if (std::filesystem::exists(PrintJobs()))
      for (const auto& entry : std::filesystem::directory_iterator(PrintJobs()))
        jobs.push_back(entry.path());
    return jobs;
  }

  std::vector<std::unique_ptr<TSorData>> traces_;
};
