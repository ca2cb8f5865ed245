/*
 * Builds the host window in code, loads the libraries matching *.so from the plugins folder and
 * reports what they do, both in the list and on standard output. A menu click runs a plug-in's
 * service function with the host record, and a call to the record's Notify comes back to this form
 * as a notification line. The log has to exist before the plug-ins are loaded, because loading
 * hands it to them.
 */
#include "TfrmPluginHost.h"

#include <windows.h>

#include <cstdio>

#include "Sd_prefs/TRefPreferences.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TStringResource.h"
#include "utility/TLogFile.h"
#include "vcl/AnsiString.h"
#include "vcl/TApplication.h"
#include "vcl/TMenuItem.h"
#include "win/fileapi.h"

using namespace vcl;

namespace {

// A plain function, as the record's callback cannot be a member; object has to be the form stored
// in NotifyObject. A null value is passed on as 0, and a missing name or string as an empty text.
void HostNotify(void* object, int32_t code, int32_t* value, AnsiString** name)
{
  static_cast<TfrmPluginHost*>(object)->Notified(code, value ? *value : 0, name && *name ? (*name)->str() : "");
}

}  // namespace

TfrmPluginHost::TfrmPluginHost(TComponent* Owner) : TForm(Owner)
{
  SetCaption(u"Plug-in host");
  SetClientWidth(520);
  SetClientHeight(260);
  SetPosition(poScreenCenter);
  MainMenu = new TMainMenu(this);
  SetMenu(MainMenu);
  lblEvents = new TLabel(this);
  lblEvents->SetParent(this);
  lblEvents->SetBounds(8, 6, 300, 13);
  lblEvents->SetCaption(u"Plug-ins and notifications:");
  lbxEvents = new TListBox(this);
  lbxEvents->SetParent(this);
  lbxEvents->SetBounds(8, 24, 504, 228);

  const std::string logPath = AnsiString(ProgramFolderPath() + u"share\\pluginhost.log").str();
  // The form keeps ownership; plug-ins get the bare pointer, so the log must outlive them.
  log_ = std::make_unique<TLogFile>(logPath.c_str(), true, 0);
  record_.Notify = HostNotify;
  record_.NotifyObject = this;
  LoadPlugins();
}

TfrmPluginHost::~TfrmPluginHost()
{
  // The plug-ins go before the log they were given.
  plugins_.clear();
  // The strings are freed with this form, so a global that points at them is cleared first. A
  // resource set by someone else is left alone.
  if (StringResource == strings_.get())
    StringResource = nullptr;
}

void TfrmPluginHost::Report(const std::string& line)
{
  std::printf("%s\n", line.c_str());
  // Flushed line by line, so that a reader on a pipe sees each report as it happens.
  std::fflush(stdout);
  lbxEvents->Items()->Add(AnsiString(line.c_str()).ToUnicode());
}

std::string TfrmPluginHost::MenuCaption(const TPluginModule& plugin) const
{
  // The language's text for the plug-in's key when a language is loaded.
  if (strings_) {
    const std::string text = AnsiString(strings_->GetString(plugin.ResKey())).str();
    if (!text.empty())
      return text;
  }
  return plugin.Name();
}

void TfrmPluginHost::LoadPlugins()
{
  TRefPreferences preferences;
  preferences.Read();
  if (!preferences.LanguageFile.IsEmpty()) {
    auto strings = std::make_unique<TStringResource>();
    strings->SetFileName(ProgramFolderPath() + u"etc_gui\\" + preferences.LanguageFile + u".lng");
    // Zero means loaded. On any other answer strings_ stays null and the menu shows the plug-ins'
    // own names.
    if (strings->LoadFromFile() == 0)
      strings_ = std::move(strings);
  }
  auto* entry = new TMenuItem(this);
  entry->SetCaption(u"&Plug-ins");
  MainMenu->Items()->Add(entry);

  const std::u16string folder = ProgramFolderPath().u16() + u"plugins\\";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"*.so").c_str(), &found);
  // A failed search skips the loop, and a refused library still moves on to the next file, since
  // the step is in the loop header.
  for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
    const std::u16string file = found.cFileName;
    std::string why;
    auto plugin = TPluginModule::Load(folder + file, log_.get(), why);
    const std::string fileName = AnsiString(UnicodeString(file)).str();
    if (!plugin) {
      Report(fileName + ": not a plug-in (" + why + ")");
      continue;
    }
    // Two lines: the identity does not fit the list's width in one.
    Report(fileName + ": " + plugin->Name());
    Report("    class " + plugin->ClassGuid() + ", text key " + std::to_string(plugin->ResKey()));
    auto* item = new TMenuItem(this);
    const UnicodeString caption = AnsiString(MenuCaption(*plugin).c_str()).ToUnicode();
    item->SetCaption(caption);
    item->SetHint(caption);
    // Refused libraries take no position: if the first of three files is refused, the other two
    // get 0 and 1. The handler can keep the number because plugins_ only grows until the form is
    // destroyed.
    const size_t index = plugins_.size();
    item->OnClick = [this, index](TObject*) { RunPlugin(index); };
    entry->Add(item);
    plugins_.push_back(std::move(plugin));
  }
  if (search != INVALID_HANDLE_VALUE)
    FindClose(search);
  if (plugins_.empty())
    Report("no plug-ins in " + AnsiString(UnicodeString(folder)).str());
}

void TfrmPluginHost::RunPlugin(size_t index)
{
  // The plug-in receives the address of this local copy, so writing through it does not change the
  // global Application.
  TApplication* app = Application;
  // The plug-in answers 1 when its window was closed with its OK button
  // (for the file manager: Close) and 0 when it was cancelled or failed.
  const int result = plugins_[index]->Service(1, &app, &record_);
  Report(plugins_[index]->Name() + (result == 1 ? ": closed with OK" : ": closed without OK") + " (answer " +
         std::to_string(result) + ")");
}

// A name such as a.sor.pdf is looked up as ~temppdf.pdf, and a name without that ending, even an
// empty one, as ~tempsor.sor. The size is reported only when the file was found.
void TfrmPluginHost::Notified(int32_t code, int32_t value, const std::string& name)
{
  // The plug-in puts the file into the share folder under a fixed name.
  const char16_t* fixed = name.find(".sor.pdf") != std::string::npos ? u"~temppdf.pdf" : u"~tempsor.sor";
  const UnicodeString path = ProgramFolderPath() + u"share\\" + fixed;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const bool there = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
  // The share folder named from the program folder: its full path does not fit the list.
  Report("notify " + std::to_string(code) + " value " + std::to_string(value) + " name " + name + ": share\\" +
         AnsiString(UnicodeString(fixed)).str() +
         (there ? " (" + std::to_string(data.nFileSizeLow) + " bytes)" : " (missing)"));
}
