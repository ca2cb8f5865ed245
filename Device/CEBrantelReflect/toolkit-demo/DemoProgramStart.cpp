/*
 * Loads the language library and, only if that succeeds, builds the settings store and then the
 * configuration over it. Callers must check Ready() before Config(), which dereferences an
 * otherwise empty optional. Teardown runs backwards and frees the library last.
 */
#include "DemoProgramStart.h"

#include "win/module.h"

namespace {

constexpr const char16_t kSettingsKey[] = u"Software\\ZRV";

void CreateSettingsKey()
{
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS)
    RegCloseKey(key);
}

}  // namespace

CDemoProgramStart::CDemoProgramStart()
{
  language_ = LoadLibraryW(u"uistrings_ru.dll");
  if (language_ == nullptr)
    return;
  AfxSetResourceHandle(language_);
  CreateSettingsKey();
  store_.emplace(kSettingsKey);
  config_.emplace(*store_);
  context_.SetApplicationMembers(&*config_, nullptr);
}

CDemoProgramStart::~CDemoProgramStart()
{
  if (language_ == nullptr)
    return;
  context_.SetApplicationMembers(nullptr, nullptr);
  config_.reset();
  store_.reset();
  AfxSetResourceHandle(nullptr);
  FreeLibrary(language_);
}

void CDemoProgramStart::SetPassFail(PassFailThresholdsContainer* passFail)
{
  context_.SetApplicationMembers(&*config_, passFail);
}

int CDemoProgramStart::RunMainDialog(CWinApp& app, CDialog& dialog)
{
  app.m_pMainWnd = &dialog;
  const INT_PTR result = dialog.DoModal();
  // The dialog belongs to the caller, so the application must not keep its address.
  app.m_pMainWnd = nullptr;
  return result == IDOK ? 0 : 2;
}
