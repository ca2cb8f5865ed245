/*
 * Runs the window that browses device folders as a flat list and copies files from them. The
 * constructor builds the controls, reads the preferences, loads the texts and then connects; later
 * actions work from currentFolder, the selected nodes and fileSystem. Save hands the chosen files
 * to a TFileProcess thread, while opening a file downloads it on the calling thread and notifies
 * the host. Copying() holds back actions that would disturb a running copy. FormDestroy stops the
 * thread, stores the preferences and then releases the connection and the texts.
 */
#include "TfrmFilesRapi.h"

#include <windows.h>

#include "DevsyncPictures.h"
#include "DevsyncStrings.h"
#include "PluginHostRecord.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TStringResource.h"
#include "Vcl_util/UserIniFile.h"
#include "sor/TLenUnit.h"
#include "utility/TIni.h"
#include "utility/TLogFile.h"
#include "vcl/AnsiString.h"
#include "vcl/FileUtils.h"
#include "vcl/TApplication.h"
#include "win/objbase.h"
#include "win/rapi.h"
#include "win/shlobj.h"
#include "win/user.h"

using namespace vcl;
using namespace remotefilesystem;

namespace {

// The closing slash matters: file names are appended directly to currentFolder, and going up a
// level expects one at the end.
const char16_t kRootFolder[] = u"/Hard Disk/Data/";
constexpr DWORD kConnectWaitMs = 1000;

// The folder dialog's start folder, for its callback.
std::string browseStartFolder;

int CALLBACK BrowseCallback(HWND hwnd, UINT uMsg, LPARAM, LPARAM)
{
  // The dialog exists only from this message on, so its selection cannot be set earlier. TRUE says
  // that the last argument is a path and not an item list.
  if (uMsg == BFFM_INITIALIZED)
    SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(browseStartFolder.c_str()));
  return 0;
}

UnicodeString Str(int id) { return StringResource ? StringResource->GetString(id) : UnicodeString(); }

// Parent and owner are separate because the buttons sit on panRight, with positions counted from
// the panel, while the form owns them.
template <typename T>
T* Place(TWinControl* parent, TComponent* owner, int left, int top, int width, int height)
{
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

TfrmFilesRapi::TfrmFilesRapi(TComponent* Owner, PluginHostRecord* host) : TForm(Owner), hostRecord(host)
{
  // First, since the texts, the target path and the listing below are all written into these
  // controls.
  BuildControls();
  LenUnit = new TLenUnit();
  StringResource = new TStringResource();

  // Whether the preferences were there: what did not load is not written
  // back over the user's file at the end.
  {
    TIni ini;
    preferencesLoaded =
        LoadUserIni(ini, preferences.FileName()) == TUserIniState::Loaded && ini.FindSection("preferences") != nullptr;
  }
  preferences.Read();
  LenUnit->SetType(preferences.DistanceUnit);
  // A LanguageFile of "abc" becomes etc_gui\abc.lng under the program folder, whose path must
  // already end in a separator. An empty name leaves the built-in texts alone.
  StringResource->SetFileName(preferences.LanguageFile.IsEmpty()
                                  ? UnicodeString()
                                  : ProgramFolderPath() + u"etc_gui\\" + preferences.LanguageFile + u".lng");
  ApplyLanguage();

  // Kept as narrow text because the folder dialog is used through its ANSI calls.
  savePath = AnsiString(preferences.UtilWorkDir.IsEmpty() ? GetCurrentDir() : preferences.UtilWorkDir).str();
  SaveToPath->SetText(AnsiString(savePath.c_str()).ToUnicode());
  SetStatus(UnicodeString());
  ClearTree();
  rootFolder = currentFolder = kRootFolder;
  fileMask = u"*";

  if (ConnectRemoteApi()) {
    if (fileSystem.Initialize() == fsOk) {
      // Set before Refresh, which clears it again if the first listing fails. _ServiceFunction
      // shows the window only while this is true.
      connected = true;
      Refresh();
    } else {
      connected = false;
    }
  } else {
    connected = false;
    ErrorBox(41052);
  }
}

TfrmFilesRapi::~TfrmFilesRapi()
{
  // Runs before the node objects are freed, so that no copy thread is left by then.
  FormDestroy();
  ClearTree();
}

void TfrmFilesRapi::BuildControls()
{
  SetBorderStyle(bsDialog);
  SetColor(clBtnFace);
  Font()->SetName(u"MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientWidth(612);
  SetClientHeight(280);
  SetPosition(poDesktopCenter);

  ImageList = new TImageList(this);
  ImageList->SetWidth(16);
  ImageList->SetHeight(16);
  AddTreeImages(ImageList);

  lblFiles = Place<TLabel>(this, this, 10, 4, 40, 13);
  lbxFiles = Place<TTreeView>(this, this, 8, 23, 458, 172);
  lbxFiles->SetImages(ImageList);
  lbxFiles->SetIndent(19);
  lbxFiles->SetMultiSelect(true);
  lbxFiles->MultiSelectStyle = TMultiSelectStyle{msControlSelect, msShiftSelect};
  lbxFiles->SetReadOnly(true);
  lbxFiles->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int X, int Y) { lbxFilesMouseDown(X, Y); };
  lbxFiles->OnClick = [this](TObject*) { lbxFilesClick(); };
  lbxFiles->OnDblClick = [this](TObject*) { lbxFilesDblClick(); };

  lblSaveTo = Place<TLabel>(this, this, 10, 207, 114, 13);
  lblSaveTo->SetAutoSize(false);
  lblSaveTo->SetAlignment(taRightJustify);
  SaveToPath = Place<TEdit>(this, this, 130, 204, 256, 21);
  btnBrowseForFolder = Place<TBitBtn>(this, this, 387, 201, 23, 23);
  btnBrowseForFolder->OnClick = [this](TObject*) { BrowseForFolder(); };

  ProgressBar = Place<TProgressBar>(this, this, 416, 230, 188, 16);
  ProgressBar->SetVisible(false);
  StatusBar = Place<TStatusBar>(this, this, 0, 261, 612, 19);
  StatusBar->SetSimplePanel(true);

  panRight = new TPanel(this);
  panRight->SetParent(this);
  panRight->SetWidth(140);
  panRight->SetAlign(alRight);
  panRight->SetBevelOuter(bvNone);
  panRight->SetCaption(UnicodeString());

  btnOk = Place<TBitBtn>(panRight, this, 0, 9, 120, 25);
  btnOk->SetModalResult(mrOk);
  btnOk->SetDefault(true);
  btnOk->SetCancel(true);
  btnOk->OnClick = [this](TObject*) { btnOkClick(); };
  btnRefresh = Place<TBitBtn>(panRight, this, 0, 40, 120, 25);
  btnRefresh->OnClick = [this](TObject*) { Refresh(); };
  btnSave = Place<TBitBtn>(panRight, this, 0, 71, 120, 25);
  btnSave->SetDefault(true);
  btnSave->OnClick = [this](TObject*) { Save(); };
  btnOpen = Place<TBitBtn>(panRight, this, 0, 115, 120, 34);
  btnOpen->SetDefault(true);
  btnOpen->SetCancel(true);
  btnOpen->SetCaption(u"Load File");
  btnOpen->OnClick = [this](TObject*) { btnOpenClick(); };
  btnStopCopy = Place<TBitBtn>(panRight, this, 44, 202, 88, 25);
  btnStopCopy->SetCaption(u"Cancel");
  btnStopCopy->SetVisible(false);
  btnStopCopy->OnClick = [this](TObject*) { btnStopCopyClick(); };
  for (TBitBtn* button : {btnOk, btnRefresh, btnSave, btnOpen, btnStopCopy, btnBrowseForFolder})
    button->DoubleBuffered = true;
  SetButtonGlyphs(btnOk, btnRefresh, btnSave, btnBrowseForFolder);
  // The bar reaches under the right panel: it is shown above it.
  ProgressBar->BringToFront();

  panRight->SetTabOrder(0);
  btnRefresh->SetTabOrder(0);
  btnSave->SetTabOrder(1);
  btnOk->SetTabOrder(2);
  btnOpen->SetTabOrder(3);
  btnStopCopy->SetTabOrder(4);
  SaveToPath->SetTabOrder(1);
  btnBrowseForFolder->SetTabOrder(2);
  lbxFiles->SetTabOrder(3);
  SetActiveControl(btnRefresh);

  // No closing while a copy runs, whichever way it is asked for.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    if (Copying())
      CanClose = false;
  };
}

void TfrmFilesRapi::ApplyLanguage()
{
  // The tables go from general to specific: the program's texts, this window's wording of shared
  // keys, its own keys, and last the language file.
  for (const TBuiltinStrings& table : BuiltinStringTables)
    StringResource->AddArray(table.Pairs, table.Count);
  StringResource->AddArray(DevsyncSharedStrings, DevsyncSharedStringCount);
  StringResource->AddArray(DevsyncStrings, DevsyncStringCount);
  // A language file that does not load is only logged; the window goes on with the texts added
  // above.
  if (!StringResource->FileName().IsEmpty() && StringResource->LoadFromFile() != 0)
    LogError('R', "Error loading resource file:", AnsiString(StringResource->FileName()).c_str());
  SetControlCaptionFromResource(this, StringResource, 41050);
  SetControlCaptionFromResource(btnOk, StringResource, 1013);
  SetControlCaptionFromResource(btnRefresh, StringResource, 41001);
  SetControlCaptionFromResource(btnSave, StringResource, 41002);
  SetControlCaptionFromResource(btnOpen, StringResource, 1014);
  SetControlCaptionFromResource(lblFiles, StringResource, 41003);
  SetControlCaptionFromResource(lblSaveTo, StringResource, 41007);
  SetControlCaptionFromResource(btnStopCopy, StringResource, 1001);
}

bool TfrmFilesRapi::ConnectRemoteApi()
{
  // CeRapiInitEx only starts the connection. The event is signalled when the attempt ends, and
  // hrRapiInit then holds its outcome. The field starts as S_OK, so after a timeout it proves
  // nothing; the wait result must be tested too.
  RAPIINIT init{sizeof(RAPIINIT), nullptr, S_OK};
  if (CeRapiInitEx(&init) != S_OK)
    return false;
  HANDLE event = init.heRapiInit;
  const DWORD waited = MsgWaitForMultipleObjects(1, &event, FALSE, kConnectWaitMs, 0);
  if (waited == WAIT_OBJECT_0 && init.hrRapiInit == S_OK)
    return true;
  // Ends the attempt that was started, whether it failed or is still pending after one second.
  CeRapiUninit();
  return false;
}

// A finished thread object stays in copyThread until the next Save or the end of the form, so a
// pointer alone does not mean a copy is running.
bool TfrmFilesRapi::Copying() const { return copyThread && !copyThread->Finished(); }

void TfrmFilesRapi::SetStatus(const UnicodeString& text) { StatusBar->SetSimpleText(text); }

void TfrmFilesRapi::ErrorBox(int textId)
{
  // The host application's box: owned by its active window.
  Application->MessageBox(Str(textId), Str(3001), MB_TASKMODAL | MB_ICONERROR | MB_OK);
}

void TfrmFilesRapi::ClearTree()
{
  // The tree holds these objects as bare pointers, so they are deleted before Clear takes away the
  // nodes that lead to them.
  TTreeNodes* items = lbxFiles->Items();
  for (int i = 0; i < items->Count(); ++i)
    delete static_cast<TreeViewEntryObject*>(items->Item(i)->Data());
  items->Clear();
}

void TfrmFilesRapi::AddNode(const std::u16string& text, int32_t kind, int image)
{
  // The null parent puts every entry at the top level: the tree shows one folder at a time.
  auto* node = lbxFiles->Items()->AddObject(nullptr, text, new TreeViewEntryObject{text, kind});
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
}

int TfrmFilesRapi::ImageIndexFor(const std::u16string& name, bool isFolder)
{
  // "A.SOR" passes the first test, which ignores case. In "a.sor.pdf" the last dot starts ".pdf",
  // so the second test applies: ".sor.pdf" is found at 1, and 1 + 8 equals the length 9. That test
  // is case-sensitive.
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && UnicodeString(name.substr(dot)).CompareIC(u".sor") == 0)
    return 2;
  const size_t pdf = name.find(u".sor.pdf");
  if (pdf != std::u16string::npos && pdf + 8 == name.size())
    return 2;
  return isFolder ? 0 : 1;
}

std::u16string TfrmFilesRapi::LoadTargetFor(const std::u16string& name)
{
  // Tested first, because a name with ".sor.pdf" also contains ".sor". Each kind has one fixed
  // target, so a new load replaces the previous one; an empty result means the file is not of a
  // kind that can be loaded.
  if (name.find(u".sor.pdf") != std::u16string::npos)
    return u"~temppdf.pdf";
  if (name.find(u".sor") != std::u16string::npos)
    return u"~tempsor.sor";
  return {};
}

void TfrmFilesRapi::Refresh()
{
  if (Copying())
    return;
  SetStatus(UnicodeString());
  lblFiles->SetCaption(currentFolder);
  ClearTree();
  EntriesMask mask{fileMask, true, {u"Software", u"Desktop", u"Documents and Settings"}};
  FileSystemEntries entries;
  // The tree is already empty here, so after a failed listing no entries of the old folder remain
  // to be chosen.
  if (fileSystem.GetEntries(currentFolder, entries, mask) != fsOk) {
    connected = false;
    ErrorBox(3116);
    return;
  }
  // GetEntries drops a ".." that the device reports, so this is the only one. Without it at the
  // root, the user cannot climb above rootFolder.
  if (currentFolder != rootFolder)
    AddNode(u"..", TreeViewEntryObject::ParentLink, 0);
  for (const FileSystemEntry& entry : entries)
    AddNode(entry.name, entry.isDirectory ? TreeViewEntryObject::Folder : TreeViewEntryObject::File,
            ImageIndexFor(entry.name, entry.isDirectory));
}

void TfrmFilesRapi::lbxFilesMouseDown(int X, int Y)
{
  mouseX = X;
  mouseY = Y;
}

void TfrmFilesRapi::lbxFilesClick()
{
  // The click event brings no position, so the one stored on mouse down is used. A click beside
  // the entries leaves the selection unchanged.
  if (TTreeNode* node = lbxFiles->GetNodeAt(mouseX, mouseY))
    lbxFiles->SetSelected(node);
}

void TfrmFilesRapi::lbxFilesDblClick()
{
  // The folder must not change under a running copy's tree.
  if (Copying())
    return;
  TTreeNode* node = lbxFiles->Selected();
  if (!node)
    return;
  const auto* entry = static_cast<const TreeViewEntryObject*>(node->Data());
  switch (entry->kind) {
  case TreeViewEntryObject::Folder:
    // The name is taken before Refresh, which deletes the object behind entry; entry must not be
    // used afterwards.
    currentFolder += entry->name + u"/";
    Refresh();
    break;
  case TreeViewEntryObject::ParentLink:
    // From "/Hard Disk/Data/A/" the last slash is dropped, then everything after the slash before
    // it, which leaves "/Hard Disk/Data/".
    currentFolder.pop_back();
    currentFolder.erase(currentFolder.rfind(u'/') + 1);
    Refresh();
    break;
  default:
    btnOpenClick();
    break;
  }
}

void TfrmFilesRapi::Save()
{
  if (Copying())
    return;
  const UnicodeString target = SaveToPath->Text();
  // Folders of the path that do not exist yet are created here. The test for an empty text also
  // makes back() below valid.
  if (target.IsEmpty() || !ForceDirectories(target)) {
    ErrorBox(3117);
    return;
  }
  std::u16string localFolder = target.u16();
  if (localFolder.back() != u'\\' && localFolder.back() != u'/')
    localFolder += u'\\';
  foldersSkipped = false;
  FileSystemEntries entries;
  for (int i = 0; i < lbxFiles->SelectionCount(); ++i) {
    const auto* entry = static_cast<const TreeViewEntryObject*>(lbxFiles->Selections(i)->Data());
    // Folders and the parent link do not stop the copy: they are left out, with a note in the
    // status bar.
    if (entry->kind != TreeViewEntryObject::File) {
      SetStatus(Str(41055));
      foldersSkipped = true;
      continue;
    }
    entries.push_back(FileSystemEntry{entry->name, entry->name, false});
  }
  if (entries.empty()) {
    SetStatus(Str(41056));
    return;
  }
  // The last copy's finished thread goes first; the assignment below alone would build the new one
  // while the old object still existed.
  copyThread.reset();
  copyThread = std::make_unique<TFileProcess>(true, std::move(entries), currentFolder, localFolder, &fileSystem,
                                              ProgressBar, StatusBar, btnStopCopy);
  // The settings are made before Start, so the thread finds them in place when it begins to run.
  copyThread->SetPriority(tpNormal);
  copyThread->SetNotifyWindow(Handle());
  copyThread->SetFoldersSkipped(foldersSkipped);
  copyThread->Start();
}

void TfrmFilesRapi::btnOpenClick()
{
  if (Copying())
    return;
  TTreeNode* node = lbxFiles->Selected();
  const auto* entry = node ? static_cast<const TreeViewEntryObject*>(node->Data()) : nullptr;
  if (!entry || entry->kind != TreeViewEntryObject::File) {
    SetStatus(Str(41056));
    return;
  }
  const std::u16string target = LoadTargetFor(entry->name);
  if (target.empty())
    return;
  const std::u16string localPath = std::u16string(ProgramFolderPath()) + u"share\\" + target;
  const std::u16string devicePath = currentFolder + entry->name;
  int size = 0;
  {
    // Opened only to learn the size for the percentage, and closed before Download opens the same
    // file again.
    RemoteFile file;
    if (file.Open(devicePath, RemoteFile::ModeRead) != rfOk || file.GetSize(&size) != rfOk)
      return;
    file.Close();
  }
  SetStatus(u"...");
  // The size comes as a signed int, so 3,000,000,000 bytes arrive as -1,294,967,296; the cast
  // brings the true value back.
  DownloadTracker tracker(static_cast<uint32_t>(size), ProgressBar);
  if (fileSystem.Download(devicePath, localPath, &tracker) != fsOk)
    return;
  // The local copy has a fixed name, so this text tells the host which device file it was. It is
  // deleted after the call, and the host must not keep it.
  auto* name = new AnsiString(UnicodeString(entry->name));
  int32_t value = kNotifyFileLoadedValue;
  if (hostRecord && hostRecord->Notify)
    hostRecord->Notify(hostRecord->NotifyObject, kNotifyFileLoaded, &value, &name);
  SetStatus(Str(3611));
  delete name;
}

void TfrmFilesRapi::btnOkClick()
{
  // Takes back the mrOk that the button's click gives the form, so the window stays open while a
  // copy runs.
  if (Copying())
    SetModalResult(mrNone);
}

void TfrmFilesRapi::btnStopCopyClick()
{
  if (!Copying())
    return;
  // Set before the wait, since WaitFor holds this method until the thread ends; Terminate by
  // itself only asks it to stop.
  SetStatus(Str(41057));
  copyThread->Terminate();
  copyThread->WaitFor();
}

void TfrmFilesRapi::BrowseForFolder()
{
  browseStartFolder = savePath;
  char displayName[MAX_PATH] = {};
  // A named variable, because info keeps only the pointer and the text must outlive the dialog.
  const AnsiString title(Str(41005));
  BROWSEINFOA info{};
  info.hwndOwner = Handle();
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  // A cancelled dialog gives null, and an item without a file path fails the conversion; in both
  // cases savePath keeps its old value.
  if (PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info)) {
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(list, path))
      savePath = path;
    // The shell allocated the item list, so it has to be freed through the shell's allocator and
    // not with delete.
    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) == S_OK && allocator) {
      allocator->Free(list);
      allocator->Release();
    }
  }
  SaveToPath->SetText(AnsiString(savePath.c_str()).ToUnicode());
}

void TfrmFilesRapi::StorePreferences()
{
  preferences.UtilWorkDir = SaveToPath->Text();
  if (preferencesLoaded) {
    preferences.Write();
    return;
  }
  // The preferences were not there to read: the defaults must not replace
  // what the desktop program keeps; only the target folder is stored.
  TIni ini;
  // Saving now would replace a file whose contents could not be read with one that holds a single
  // setting.
  if (LoadUserIni(ini, preferences.FileName()) == TUserIniState::Unreadable)
    return;
  ini.AddSection("preferences")->SetString("UtilWorkDir", AnsiString(preferences.UtilWorkDir).c_str());
  if (SaveUserIni(ini, preferences.FileName()) == 4)
    ErrorBox(3103);
}

void TfrmFilesRapi::FormDestroy()
{
  // The flag makes a second call do nothing, so the preferences are stored and the connection is
  // released once.
  if (destroyed)
    return;
  destroyed = true;
  // A copy still running is stopped before the controls it drives go.
  copyThread.reset();
  // Needs the target field and, for an error box, StringResource, so it comes before the deletions
  // below.
  StorePreferences();
  CeRapiUninit();
  delete StringResource;
  // Set to null so that Str returns an empty text from here on and does not use the deleted table.
  StringResource = nullptr;
  delete LenUnit;
  LenUnit = nullptr;
}
