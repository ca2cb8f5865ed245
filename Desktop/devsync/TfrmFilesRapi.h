// The plug-in's one window: a modal dialog that connects to the instrument
// over the remote API, shows one device folder at a time, copies the
// selected files to a desktop folder on a worker thread, loads one trace
// file or report into the host's share folder and tells the host.
#pragma once

#include <memory>
#include <string>

#include "RemoteFileSystem.h"
#include "Sd_prefs/TRefPreferences.h"
#include "U_filesprocessthread.h"
#include "vcl/TBitBtn.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TImageList.h"
#include "vcl/TLabel.h"
#include "vcl/TPanel.h"
#include "vcl/TProgressBar.h"
#include "vcl/TStatusBar.h"
#include "vcl/TTreeView.h"

struct PluginHostRecord;

// The data of a tree node.
struct TreeViewEntryObject {
  enum Kind : int32_t { File = 0, Folder = 1, ParentLink = 2 };
  std::u16string name;
  int32_t kind = File;
};

class TfrmFilesRapi : public vcl::TForm {
public:
  TfrmFilesRapi(vcl::TComponent* Owner, PluginHostRecord* host);
  ~TfrmFilesRapi() override;

  // Set when the connection came up and the first listing worked.
  bool Connected() const { return connected; }
  // A copy thread runs.
  bool Copying() const;
  const std::u16string& CurrentFolder() const { return currentFolder; }

  void Refresh();
  void Save();
  void btnOpenClick();
  void btnOkClick();
  void btnStopCopyClick();
  void BrowseForFolder();
  void lbxFilesMouseDown(int X, int Y);
  void lbxFilesClick();
  void lbxFilesDblClick();
  void FormDestroy();

  // The tree image of an entry.
  static int ImageIndexFor(const std::u16string& name, bool isFolder);
  // The host's share file a loaded entry goes to ("" for none).
  static std::u16string LoadTargetFor(const std::u16string& name);

  vcl::TLabel* lblFiles;
  vcl::TTreeView* lbxFiles;
  vcl::TLabel* lblSaveTo;
  vcl::TEdit* SaveToPath;
  vcl::TBitBtn* btnBrowseForFolder;
  vcl::TProgressBar* ProgressBar;
  vcl::TStatusBar* StatusBar;
  vcl::TPanel* panRight;
  vcl::TBitBtn* btnOk;
  vcl::TBitBtn* btnRefresh;
  vcl::TBitBtn* btnSave;
  vcl::TBitBtn* btnOpen;
  vcl::TBitBtn* btnStopCopy;
  vcl::TImageList* ImageList;

private:
  void BuildControls();
  void ApplyLanguage();
  bool ConnectRemoteApi();
  void ClearTree();
  void AddNode(const std::u16string& text, int32_t kind, int image);
  void SetStatus(const vcl::UnicodeString& text);
  void ErrorBox(int textId);
  void StorePreferences();

  std::string savePath;
  PluginHostRecord* hostRecord;
  bool foldersSkipped = false;
  bool connected = false;
  std::u16string currentFolder;
  std::u16string rootFolder;
  std::u16string fileMask;
  remotefilesystem::RemoteFileSystem fileSystem;
  TRefPreferences preferences;
  bool preferencesLoaded = false;
  int mouseX = 0;
  int mouseY = 0;
  std::unique_ptr<TFileProcess> copyThread;
  bool destroyed = false;
};
