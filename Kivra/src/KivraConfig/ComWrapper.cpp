/*
 * Reaches the shell extension in two ways: through COM, creating its object to read the feature
 * mask, and through the library file, loaded just long enough to call one self-registration
 * export. Ensure joins the two: Create first, then, if the class is not registered, the question
 * and file dialog that lead to RegisterDll, then Create again. COM initialisation is counted for
 * the whole process under one lock, so wrappers share it and the last release ends it.
 */
#include "ComWrapper.h"

#include <windows.h>

#include <mutex>

#include "IKivraShellExt.h"
#include "mfc/CFileDialog.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/formatmsg.h"
#include "win/module.h"
#include "win/objbase.h"
#include "win/user.h"

namespace {

// Create turns this one failure into false, the cue to offer registration; other failures throw.
constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);

// The lock and the count are function-local statics, built at first use, so they also work for a
// caller that runs during static initialisation.
std::mutex& ComLock()
{
  static std::mutex lock;
  return lock;
}
int& ComCount()
{
  static int count = 0;
  return count;
}

// Unloads the library on every way out.
class LoadedLibrary {
public:
  explicit LoadedLibrary(const std::u16string& path) : module_(LoadLibraryW(path.c_str())) {}
  ~LoadedLibrary()
  {
    if (module_)
      FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  HMODULE Get() const { return module_; }

private:
  HMODULE module_;
};

}  // namespace

void TakeComInitialisation()
{
  // Held over both the test and the COM call, so two takers cannot both see a count of zero.
  std::lock_guard<std::mutex> hold(ComLock());
  if (ComCount() == 0) {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Thrown before the count rises: a failed take must not be followed by a release.
    if (FAILED(result))
      throw ComWrapperException("Could not initialize COM library", static_cast<uint32_t>(result));
  }
  ++ComCount();
}

void ReleaseComInitialisation()
{
  std::lock_guard<std::mutex> hold(ComLock());
  // A release without a take is ignored, which keeps the count from going negative.
  if (ComCount() == 0)
    return;
  if (--ComCount() == 0)
    CoUninitialize();
}

ComWrapper::~ComWrapper()
{
  if (comInitialised_)
    ReleaseComInitialisation();
}

bool ComWrapper::Create()
{
  // The flag is set only after the take succeeded, so the destructor gives back exactly what was
  // taken. It also keeps the second Create within Ensure from counting twice.
  if (!comInitialised_) {
    TakeComInitialisation();
    comInitialised_ = true;
  }
  IKivraShellExt* extension = nullptr;
  const HRESULT created = CoCreateInstance(CLSID_KivraShellExt, nullptr, CLSCTX_INPROC_SERVER, IID_IKivraShellExt,
                                           reinterpret_cast<void**>(&extension));
  if (created == kClassNotRegistered)
    return false;
  if (FAILED(created) || !extension)
    throw ComWrapperException("An error occured while loading COM obect", static_cast<uint32_t>(created));
  int mask = 0;
  const HRESULT asked = extension->GetSupportedFeatures(&mask);
  // Released before the result is checked, so the throw below leaks nothing; only the mask
  // outlives the object.
  extension->Release();
  if (FAILED(asked))
    throw ComWrapperException("Could not get supported features from COM object", static_cast<uint32_t>(asked));
  features_ = static_cast<uint32_t>(mask);
  return true;
}

// lastDllError_ is set ahead of each step to the text that fits if that step fails. The
// GetLastError value is fetched before the library's destructor runs, so FreeLibrary cannot
// overwrite it.
uint32_t ComWrapper::CallDll(const std::u16string& path, const char* exportName, const char* lookupFailure)
{
  lastDllError_ = "Could not load DLL";
  LoadedLibrary library(path);
  if (!library.Get())
    return GetLastError();
  lastDllError_ = lookupFailure;
  auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library.Get(), exportName));
  if (!entry)
    return GetLastError();
  const HRESULT result = entry();
  // The DLL's text lives as long as the library: copied before it goes.
  auto errorText = reinterpret_cast<const char* (*)()>(GetProcAddress(library.Get(), "DllGetLastError"));
  // The DllGetLastError export is optional; without it, or with a null text, the stored message is
  // empty.
  const char* text = errorText ? errorText() : nullptr;
  lastDllError_ = text ? text : "";
  return static_cast<uint32_t>(result);
}

uint32_t ComWrapper::RegisterDll(const std::u16string& path)
{
  return CallDll(path, "DllRegisterServer", "Could not call DllRegisterServer");
}

uint32_t ComWrapper::UnregisterDll(const std::u16string& path)
{
  return CallDll(path, "DllUnregisterServer", "Could not call DllUnregisterServer");
}

void ComWrapper::Register(const std::u16string& path)
{
  if (const uint32_t result = RegisterDll(path))
    throw ComWrapperException(
        "Could not register COM DLL (" + win::WideToMultiByte(CP_ACP, path) + "): " + lastDllError_, result);
}

void ComWrapper::Unregister(const std::u16string& path)
{
  if (const uint32_t result = UnregisterDll(path))
    throw ComWrapperException(
        "Could not unregister COM DLL (" + win::WideToMultiByte(CP_ACP, path) + "): " + lastDllError_, result);
}

bool ComWrapper::Ensure()
{
  try {
    if (Create())
      return true;
    if (!OfferRegistration())
      return false;
    // Still unregistered after a successful registration means the chosen library did not register
    // this class. No system code fits, so 0 is passed and the box below ends in "code 0".
    if (!Create())
      throw ComWrapperException("Could not register COM object", 0);
    return true;
  } catch (const ComWrapperException& e) {
    // The code is printed as unsigned decimal: 0x80004005 shows as 2147500037.
    const std::string text = std::string(e.what()) + ", code " + std::to_string(e.Code());
    MessageBoxW(nullptr, win::Utf8ToUtf16(text).c_str(), u"Error", MB_OK | MB_ICONERROR);
    return false;
  }
}

bool ComWrapper::OfferRegistration()
{
  if (MessageBoxW(nullptr, u"COM DLL is not registered in Windows registry. Would you like to register it?",
                  u"Kivra COM object is not registered!", MB_YESNO | MB_ICONWARNING) != IDYES)
    return false;
  // A failed registration shows the system's text and opens the dialog again; the ways out are
  // success and cancelling.
  for (;;) {
    CFileDialog dialog(TRUE, u"dll", u"Kivra", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON,
                       u"Dynamic Link Libraries (*.dll)|*.dll||");
    if (dialog.DoModal() != IDOK)
      return false;
    const std::u16string path(static_cast<LPCTSTR>(dialog.GetPathName()));
    const uint32_t result = RegisterDll(path);
    if (result == 0)
      return true;
    WCHAR text[512] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, result, LANG_USER_DEFAULT,
                       text, 512, nullptr) == 0)
      text[0] = u'\0';
    MessageBoxW(nullptr, text, u"Error", MB_OK | MB_ICONERROR);
  }
}
