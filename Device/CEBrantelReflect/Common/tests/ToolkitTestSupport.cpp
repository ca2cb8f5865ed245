/*
 * Sets up what toolkit tests run in: English strings as the resource source, fatal assertions
 * thrown as exceptions while a test runs, a bounded message pump and screen pictures saved to one
 * folder. TearDown undoes SetUp in reverse, so the library is freed only after the resource handle
 * is cleared.
 */
#include "ToolkitTestSupport.h"

#include <cstdio>
#include <cstdlib>

#include "devui/FontCreator.h"
#include "win/module.h"
#include "win/user/Screen.h"

namespace {

[[noreturn]] void RecordAndUnwind(const char* expression, const char* file, int line)
{
  // Throwing leaves the failed code without returning to it, so a test can catch the failure and
  // continue.
  throw FatalAssertionFailure{expression ? expression : "", file ? file : "", line};
}

}  // namespace

void PrintFatalAndExit(const char* expression, const char* file, int)
{
  std::fprintf(stderr, "fatal[%s][%s]\n", expression, file);
  // _Exit runs no exit handlers and need not flush streams, so the text is pushed out first.
  std::fflush(stderr);
  std::_Exit(3);
}

ScopedFatalAssertionCatcher::ScopedFatalAssertionCatcher() : previous_(SetFatalAssertionHandler(&RecordAndUnwind)) {}

ScopedFatalAssertionCatcher::~ScopedFatalAssertionCatcher() { SetFatalAssertionHandler(previous_); }

void ToolkitTest::SetUp()
{
  resources_ = LoadLibraryW(u"uistrings_en.dll");
  // On failure this returns from SetUp, yet TearDown still runs, hence its null check before
  // FreeLibrary.
  ASSERT_NE(resources_, nullptr) << GetLastError();
  AfxSetResourceHandle(resources_);
  ResetFontSettings();
  catcher_ = new ScopedFatalAssertionCatcher();
}

void ToolkitTest::TearDown()
{
  delete catcher_;
  catcher_ = nullptr;
  ResetFontSettings();
  AfxSetResourceHandle(nullptr);
  if (resources_ != nullptr)
    FreeLibrary(resources_);
}

std::filesystem::path ArtifactsDir()
{
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts" / "toolkit"
                                     : std::filesystem::temp_directory_path() / "toolkit_artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

void PumpUntilIdle()
{
  MSG msg;
  // Handling a message may post more, so rounds repeat until one finds nothing, up to 50 x 1000 =
  // 50,000 messages.
  for (int round = 0; round < 50; ++round) {
    bool any = false;
    // Bounded: threads that post again for every message answered would
    // otherwise keep the queue from ever running dry.
    for (int n = 0; n < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      any = true;
      if (!AfxPreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (!any)
      break;
  }
}

bool SaveScreenPicture(const char* name)
{
  ::RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // RDW_UPDATENOW has painted the windows by now, so the picture shows no stale content.
  return win::user::SaveScreenToPng((ArtifactsDir() / name).string().c_str());
}

bool SaveWindowPicture(HWND window, const char* name)
{
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return win::user::SaveWindowToPng(window, (ArtifactsDir() / name).string().c_str());
}
