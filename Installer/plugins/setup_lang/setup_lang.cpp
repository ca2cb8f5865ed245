// The installer's languages page: the settings file, the page's check boxes
// and the lists the chosen languages need, through the string stack.
#include <windows.h>
#include "win/user.h"

#include <memory>
#include <string>

#include "LanguagePage.h"
#include "LanguageSettings.h"
#include "NsisFrame.h"

namespace {

// Both live from one export call to the next and are null until LoadSettings and InitDialog have
// run, so the exports test them before use.
std::unique_ptr<LanguageSettings> settings;
std::unique_ptr<LanguagePage> page;

#define FRAME()                                                   \
  nsis::StoreFrame(hwndParent, string_size, variables, stacktop); \
  (void)extra

}  // namespace

NSIS_EXPORT(Load)
{
  FRAME();
  nsis::PushText("loaded");
}

NSIS_EXPORT(LoadSettings)
{
  FRAME();
  settings = std::make_unique<LanguageSettings>(nsis::PopString());
}

NSIS_EXPORT(SaveSettings)
{
  FRAME();
  if (!settings)
    return;
  // The ticks are taken from the page first, as the settings do not follow the boxes by
  // themselves.
  if (page)
    page->Store(*settings);
  settings->Save();
}

NSIS_EXPORT(InitDialog)
{
  FRAME();
  // A new page starts without boxes, so the script adds them again each time the dialog is made.
  page = std::make_unique<LanguagePage>(hwndParent);
}

NSIS_EXPORT(AddCheckbox)
{
  FRAME();
  // Popped even when there is no page, to keep the stack balanced.
  const int handle = nsis::PopNumber();
  if (page)
    page->AddCheckbox(reinterpret_cast<HWND>(static_cast<intptr_t>(handle)));
}

NSIS_EXPORT(ArrangeDialogControls)
{
  FRAME();
  if (page)
    page->Arrange();
}

NSIS_EXPORT(RefreshCheckboxesState)
{
  FRAME();
  if (page && settings)
    page->Refresh(*settings);
}

NSIS_EXPORT(SetDefaultLanguage)
{
  FRAME();
  const std::string symbol = nsis::PopString();
  if (page && settings)
    page->SetDefault(*settings, symbol.c_str());
}

NSIS_EXPORT(GetLangSymbolsList)
{
  FRAME();
  if (!settings) {
    // A count of 0 still gives the script the number it pops first.
    nsis::PushNumber(0);
    return;
  }
  const auto& languages = settings->Languages();
  // Pushed from last to first with the count on top, so the script pops the count and then the
  // symbols in page order.
  for (auto it = languages.rbegin(); it != languages.rend(); ++it)
    nsis::PushText(it->c_str());
  nsis::PushNumber(static_cast<int>(languages.size()));
}

NSIS_EXPORT(GetRequiredResourceLibrariesList)
{
  FRAME();
  if (!settings) {
    nsis::PushNumber(0);
    return;
  }
  const auto& libraries = settings->RequiredLibraries();
  for (auto it = libraries.rbegin(); it != libraries.rend(); ++it) {
    // The part after the semicolon is pushed last, so the script pops it before the library's
    // name.
    nsis::PushText(it->first.c_str());
    nsis::PushText(it->second.c_str());
  }
  nsis::PushNumber(static_cast<int>(libraries.size()));
}

NSIS_EXPORT(GetRequiredFontsList)
{
  FRAME();
  if (!settings) {
    nsis::PushNumber(0);
    return;
  }
  const auto& fonts = settings->RequiredFonts();
  for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
    nsis::PushText(it->c_str());
  nsis::PushNumber(static_cast<int>(fonts.size()));
}

NSIS_EXPORT(GetFontMappingKeyValueList)
{
  FRAME();
  const std::string symbol = nsis::PopString();
  if (!settings) {
    nsis::PushNumber(0);
    return;
  }
  // The list holds the mappings of earlier calls too, so the count covers all of them and not just
  // this symbol's.
  const auto& mappings = settings->AddFontMapping(symbol);
  for (auto it = mappings.rbegin(); it != mappings.rend(); ++it) {
    // The other way round than for the libraries: the key is pushed last and popped before its
    // value.
    nsis::PushText(it->second.c_str());
    nsis::PushText(it->first.c_str());
  }
  nsis::PushNumber(static_cast<int>(mappings.size()));
}

NSIS_EXPORT(Cleanup)
{
  FRAME();
  settings.reset();
  page.reset();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
  OutputDebugStringA("Load/Unload\n");
  return TRUE;
}
