// What the report tests share: the caption library and font as the report
// library loads them, the bytes a trace is embedded with, the traces a PDF
// report carries, and a window that records the messages it gets.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Opentraces/TRef.h"
#include "TPdfSorExtractor.h"
#include "WindowsFixture.h"
#include "win/module.h"
#include "win/user.h"

// The bytes a trace is embedded with.
inline std::string SorBytes(TSorData& data)
{
  TSorFile stream("m", "");
  data.Write(stream);
  return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), static_cast<size_t>(stream.GetBufferSize()));
}

// Name and bytes of every trace embedded in a report, in order.
inline std::vector<std::pair<std::string, std::string>> EmbeddedTraces(const std::u16string& pdf)
{
  std::vector<std::pair<std::string, std::string>> found;
  TPdfSorExtractor extractor(pdf);
  EXPECT_TRUE(extractor.Extract()) << extractor.LastError();
  for (int i = 0; i < extractor.GetCount(); ++i) {
    TRef ref;
    extractor.ReadTrace(i, &ref);
    found.emplace_back(vcl::AnsiString(ref.FileName).str(), SorBytes(*ref.Data));
  }
  return found;
}

// What the table-export library in the program's lib folder makes of a
// trace's bytes.
inline std::string LibraryCsv(TSorData& data)
{
  HMODULE module = LoadLibraryW(u"C:\\Lumivex\\lib\\sorconv.dll");
  EXPECT_NE(module, nullptr);
  if (module == nullptr)
    return "";
  using Convert = int (*)(const char*, int, char*, int);
  auto convert = reinterpret_cast<Convert>(GetProcAddress(module, "_ConvertSorDataToCsvFull"));
  const std::string sor = SorBytes(data);
  const int n = convert(sor.data(), static_cast<int>(sor.size()), nullptr, 0);
  std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
  EXPECT_EQ(convert(sor.data(), static_cast<int>(sor.size()), text.data(), n), n);
  FreeLibrary(module);
  return text;
}

// Pumps (serving the workers' synchronised calls) until the condition holds
// or a minute went by.
inline bool PumpUntil(const std::function<bool()>& done)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    vcl::Application->ProcessMessages();
    vcl::CheckSynchronize();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

class ReportsTest : public WindowsTest {
protected:
  static vcl::AnsiString Captions() { return vcl::AnsiString("Z:" + std::string(REPORT_CAPTIONS)); }
  static vcl::AnsiString Font() { return vcl::AnsiString("Z:" + std::string(REPORT_FONT)); }
};

// A plain window whose messages at and above WM_USER are recorded.
class RecordingWindow {
public:
  struct Entry {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Entry&) const = default;
  };
  RecordingWindow()
  {
    static ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &RecordingWindow::Proc;
      wc.lpszClassName = u"ReportsTestRecorder";
      return RegisterClassW(&wc);
    }();
    (void)atom;
    hwnd_ = CreateWindowExW(0, u"ReportsTestRecorder", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingWindow() { DestroyWindow(hwnd_); }
  HWND Handle() const { return hwnd_; }
  const std::vector<Entry>& Entries() const { return entries_; }
  bool Got(UINT message) const
  {
    for (const Entry& e : entries_)
      if (e.message == message)
        return true;
    return false;
  }

private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
  {
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && message >= WM_USER) {
      self->entries_.push_back({message, wParam, lParam});
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
  std::vector<Entry> entries_;
};
