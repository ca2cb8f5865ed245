// A second process for the cross-process window tests: shows one top-level
// window titled argv[1] and writes the first WM_COPYDATA it gets to the
// host file argv[2] ("dwData:sender window in hex:payload"), answering 1;
// gives up after ten seconds.
#include <cstdio>
#include <string>

#include "standin/text.h"
#include "win/user.h"

namespace {

const char* outputPath = nullptr;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (FILE* f = std::fopen(outputPath, "wb")) {
      std::fprintf(f, "%lu:%llx:", static_cast<unsigned long>(cds->dwData), static_cast<unsigned long long>(wParam));
      std::fwrite(cds->lpData, 1, cds->cbData, f);
      std::fclose(f);
    }
    PostQuitMessage(0);
    return 1;
  }
  if (msg == WM_TIMER) {
    PostQuitMessage(1);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
    return 2;
  outputPath = argv[2];
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"RemoteTestMain";
  RegisterClassExW(&wc);
  std::u16string title = win::Utf8ToUtf16(argv[1]);
  HWND w = CreateWindowExW(0, u"RemoteTestMain", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                           nullptr, nullptr, nullptr, nullptr);
  if (!w)
    return 3;
  SetTimer(w, 1, 10000, nullptr);
  MSG m;
  int code = 0;
  while (true) {
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r <= 0) {
      code = static_cast<int>(m.wParam);
      break;
    }
    DispatchMessageW(&m);
  }
  DestroyWindow(w);
  return code;
}
