/*
 * Gets the pictures of .sor files from their shell handlers and prints what came back. The
 * thumbnail and image commands take the same path: read the size, find the handler's class, get an
 * object for the file, ask it for a bitmap, release it, save and delete the bitmap. The preview
 * command instead gives its handler a window made here, lets it draw there and takes the picture
 * from that window. The commands return 0 when done, 1 when a handler or a picture fails and 2 for
 * a bad size.
 */
#include "PictureCommands.h"

#include <cstdlib>

#include "win/gdi.h"
#include "win/module.h"
#include "win/ocidl.h"
#include "win/oleidl.h"
#include "win/thumbcache.h"
#include "win/user.h"
#include "win/user/Screen.h"

namespace {

// The preview host's frame as its site: it takes no accelerators.
class PreviewFrame final : public IPreviewHandlerFrame {
public:
  // Knows only its own two interfaces. For any other, *ppv is set to null before E_NOINTERFACE,
  // and a pointer that is handed out carries its own reference.
  STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
  {
    *ppv = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPreviewHandlerFrame) ? this : nullptr;
    if (!*ppv)
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_Refs; }
  // The count reaching zero deletes nothing, because the object is a local variable of preview().
  // A handler must therefore drop the site before that function returns.
  STDMETHOD_(ULONG, Release)() override { return --m_Refs; }
  STDMETHOD(GetWindowContext)(PREVIEWHANDLERFRAMEINFO* info) override
  {
    if (!info)
      return E_INVALIDARG;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  // S_FALSE says that the host did not use the key, so handling it is left to the preview handler.
  STDMETHOD(TranslateAccelerator)(struct tagMSG*) override { return S_FALSE; }
  ULONG references() const { return m_Refs; }

private:
  ULONG m_Refs = 1;
};

// An empty output means that no picture was asked for and counts as success. The bitmap stays the
// caller's to delete.
bool savePicture(HBITMAP bitmap, const std::string& output)
{
  if (output.empty())
    return true;
  if (!win::gdi::SaveBitmapToHost(bitmap, output.c_str(), win::gdi::ImageFormat::Png)) {
    std::printf("picture not written: %s\n", output.c_str());
    return false;
  }
  std::printf("picture: %s\n", output.c_str());
  return true;
}

BITMAP bitmapInfo(HBITMAP bitmap)
{
  BITMAP info = {};
  if (bitmap)
    GetObjectW(bitmap, sizeof info, &info);
  return info;
}

// The quit message makes GetMessageW return 0, which ends the waiting loop in preview() once the
// window is closed.
LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_DESTROY)
    PostQuitMessage(0);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// Both sides must lie in 1 to 4096, and nothing may follow the last digit. "96" gives 96 x 96 and
// "120x90" gives 120 x 90, while "96x", "0" and "96px" are refused. The outputs are written only
// on success, so a caller's defaults survive a refused text.
bool parseSize(const std::string& text, int& width, int& height)
{
  char* end = nullptr;
  const long w = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || w <= 0 || w > 4096)
    return false;
  long h = w;
  if (*end == 'x' || *end == 'X') {
    const char* rest = end + 1;
    h = std::strtol(rest, &end, 10);
    if (end == rest || h <= 0 || h > 4096)
      return false;
  }
  if (*end != '\0')
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Returns as soon as the queue is empty instead of waiting, and also handles messages that are
// posted while it runs.
void pumpMessages()
{
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int thumbnail(const Options& options, const std::u16string& file)
{
  int width = 96, height = 96;
  // "96" and "96x96" both pass, "96x48" does not: GetThumbnail takes a single edge length.
  if (!options.size.empty() && (!parseSize(options.size, width, height) || width != height)) {
    std::printf("a thumbnail is square: --size N\n");
    return 2;
  }
  auto clsid =
      handlerClass(options, findShellExHandler(u".sor", u"{E357FCCD-A995-4576-B01F-234630154E96}"), "thumbnail");
  if (!clsid)
    return 1;
  IThumbnailProvider* provider = streamObject<IThumbnailProvider>(options, *clsid, IID_IThumbnailProvider, file);
  if (!provider)
    return 1;
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  const HRESULT hr = provider->GetThumbnail(static_cast<UINT>(width), &bitmap, &alpha);
  provider->Release();
  if (FAILED(hr) || !bitmap) {
    std::printf("no thumbnail (%s)\n", hresultText(hr).c_str());
    return 1;
  }
  const BITMAP info = bitmapInfo(bitmap);
  std::printf("thumbnail of %s: %d x %d, alpha type %d\n", utf8(file).c_str(), static_cast<int>(info.bmWidth),
              static_cast<int>(info.bmHeight), static_cast<int>(alpha));
  const bool saved = savePicture(bitmap, options.output);
  // GetThumbnail hands the bitmap over to its caller, so it is deleted here whether or not it was
  // saved.
  DeleteObject(bitmap);
  return saved ? 0 : 1;
}

int extractImage(const Options& options, const std::u16string& file)
{
  int width = 120, height = 90;
  if (!options.size.empty() && !parseSize(options.size, width, height)) {
    std::printf("bad size %s: --size WxH\n", options.size.c_str());
    return 2;
  }
  auto clsid = handlerClass(options, findShellExHandler(u".sor", u"{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}"), "image");
  if (!clsid)
    return 1;
  IExtractImage* extract = loadedObject<IExtractImage>(options, *clsid, IID_IExtractImage, file);
  if (!extract)
    return 1;
  WCHAR location[MAX_PATH] = {};
  DWORD priority = 0;
  const SIZE size = {width, height};
  DWORD flags = 0;
  HRESULT hr = extract->GetLocation(location, MAX_PATH, &priority, &size, 32, &flags);
  HBITMAP bitmap = nullptr;
  // Extract relies on the size and colour depth given to GetLocation, so that call has to come
  // first and succeed.
  if (SUCCEEDED(hr))
    hr = extract->Extract(&bitmap);
  extract->Release();
  if (FAILED(hr) || !bitmap) {
    std::printf("no image (%s)\n", hresultText(hr).c_str());
    return 1;
  }
  const BITMAP info = bitmapInfo(bitmap);
  std::printf("image of %s: %d x %d, location %s, priority 0x%08X\n", utf8(file).c_str(),
              static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight), utf8(location).c_str(),
              static_cast<unsigned>(priority));
  const bool saved = savePicture(bitmap, options.output);
  DeleteObject(bitmap);
  return saved ? 0 : 1;
}

int preview(const Options& options, const std::u16string& file)
{
  int width = 400, height = 500;
  if (!options.size.empty() && !parseSize(options.size, width, height)) {
    std::printf("bad size %s: --size WxH\n", options.size.c_str());
    return 2;
  }
  auto clsid = handlerClass(options, findShellExHandler(u".sor", u"{8895b1c6-b41f-4c1c-a562-0d564250836f}"), "preview");
  if (!clsid)
    return 1;
  IPreviewHandler* handler = streamObject<IPreviewHandler>(options, *clsid, IID_IPreviewHandler, file);
  if (!handler)
    return 1;

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = hostWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = u"KivraHostPreview";
  RegisterClassExW(&wc);
  RECT frame = {0, 0, width, height};
  const DWORD style = WS_OVERLAPPEDWINDOW;
  // Grows the rectangle by borders and title bar so that the client area gets the requested size.
  // Its left and top can become negative, which is why the window's size is taken as differences.
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const size_t slash = file.find_last_of(u"\\/");
  const std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
  HWND host =
      CreateWindowExW(0, wc.lpszClassName, (u"Preview - " + name).c_str(), style, 20, 20, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(host, SW_SHOW);
  RECT client;
  GetClientRect(host, &client);

  PreviewFrame site;
  IObjectWithSite* withSite = nullptr;
  // The site is optional: a handler without IObjectWithSite is previewed without one. It is set
  // before SetWindow so that the handler knows its frame when it starts to work.
  if (SUCCEEDED(handler->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
    withSite->SetSite(&site);
    withSite->Release();
  }
  // Each step runs only if the one before succeeded, so hr holds the first failure and is the one
  // printed.
  HRESULT hr = handler->SetWindow(host, &client);
  if (SUCCEEDED(hr))
    hr = handler->SetRect(&client);
  if (SUCCEEDED(hr))
    hr = handler->DoPreview();
  std::printf("preview of %s: %d x %d, %s\n", utf8(file).c_str(), width, height,
              SUCCEEDED(hr) ? "shown" : hresultText(hr).c_str());
  // The handler's posted work runs first, then the host is painted, then whatever the painting
  // posted. A picture taken earlier could miss part of the content.
  pumpMessages();
  UpdateWindow(host);
  pumpMessages();
  bool ok = SUCCEEDED(hr);
  if (ok && !options.output.empty()) {
    ok = win::user::SaveWindowToPng(host, options.output.c_str());
    std::printf(ok ? "picture: %s\n" : "picture not written: %s\n", options.output.c_str());
  }
  if (ok && options.output.empty()) {
    // Shown until the user closes it.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The handler gives up its content first, then its pointer to the site on this stack, and only
  // then is it released. The host window goes last because the handler was drawing inside it.
  handler->Unload();
  if (SUCCEEDED(handler->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
    withSite->SetSite(nullptr);
    withSite->Release();
  }
  handler->Release();
  // The user may already have closed the window in the loop above.
  if (IsWindow(host))
    DestroyWindow(host);
  return ok ? 0 : 1;
}
