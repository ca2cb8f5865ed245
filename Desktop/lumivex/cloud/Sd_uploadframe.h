// The cloud upload screen: a frame that signs the user in, shows who is
// signed in, loads the collections, lets the user pick one or name a new
// one and edit the names of the traces, then uploads them and shows the
// progress, the result and the errors. Beside it the trace-name rules (the
// known extensions) and the entry builder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Fupload.h"
#include "TRwTraceData.h"
#include "vcl/Exception.h"
#include "vcl/TButton.h"
#include "vcl/TComboBox.h"
#include "vcl/TEdit.h"
#include "vcl/TFrame.h"
#include "vcl/TGIFImage.h"
#include "vcl/TGroupBox.h"
#include "vcl/TImage.h"
#include "vcl/TImageList.h"
#include "vcl/TLabel.h"
#include "vcl/TRadioButton.h"
#include "vcl/UnicodeString.h"

class TSorData;

// Its message is the collection name that is already taken.
class ECollectionAlreadyExists : public vcl::Exception {
public:
  using vcl::Exception::Exception;
};

// Case-blind; the extension comes back as the table writes it, or "".
vcl::UnicodeString GetKnownExtension(const vcl::UnicodeString& name);
vcl::UnicodeString StripKnownExtension(const vcl::UnicodeString& name);
vcl::UnicodeString ReplaceTitle(const vcl::UnicodeString& name, const vcl::UnicodeString& title);

// The entry for one trace, or none when its name has no known extension
// (compared exactly, letter case included) or its trace cannot be written
// whole. A trace-file entry carries the trace's bytes; a report entry reads
// the file at the trace's FilePath.
std::unique_ptr<TFileUploader::TEntry> MakeUploadEntry(const TRwTraceData& trace, const vcl::UnicodeString& collection);

class TUploadFrame : public vcl::TFrame {
public:
  TUploadFrame(vcl::TComponent* Owner, int port, const std::string& server);
  ~TUploadFrame() override;

  void LoadCaptions();
  // Copies the list and shows its first trace.
  void SetTraces(const TRwTraceDataList& list);
  // Signs in and starts loading the collections; true (and the frame shown)
  // when signed in.
  virtual bool Activate();
  virtual void Deactivate();

  void btnUploadClick(vcl::TObject* Sender);
  void btnLogoutClick(vcl::TObject* Sender);
  void rbAddToExistingCollectionClick(vcl::TObject* Sender);
  void rbAddToNewCollectionClick(vcl::TObject* Sender);
  void NewCollectionNameEnter(vcl::TObject* Sender);
  void NewCollectionNameExit(vcl::TObject* Sender);
  void FileTitleEditChange(vcl::TObject* Sender);
  void btnPrevTraceClick(vcl::TObject* Sender);
  void btnNextTraceClick(vcl::TObject* Sender);

  void UploaderLoginFailed(vcl::TObject* Sender, const vcl::UnicodeString& text);
  void UploaderFileStarted(vcl::TObject* Sender, int index, const vcl::UnicodeString& text);
  void UploaderFileUploaded(vcl::TObject* Sender, int index, const vcl::UnicodeString& text);
  void UploaderUploadFailed(vcl::TObject* Sender, int index, const vcl::UnicodeString& text);
  void UploaderCollectionsLoaded(vcl::TObject* Sender, const vcl::UnicodeString& text);
  void UploaderCollectionsFailed(vcl::TObject* Sender, const vcl::UnicodeString& text);

  vcl::TImage* Image1;
  vcl::TLabel* lblProgressMsg;
  vcl::TImage* imgWarning;
  vcl::TLabel* lblErrorMsg;
  vcl::TButton* btnUpload;
  vcl::TEdit* FileTitleEdit;
  vcl::TGroupBox* grbCollection;
  vcl::TRadioButton* rbAddToExistingCollection;
  vcl::TComboBox* cbxExistingCollections;
  vcl::TRadioButton* rbAddToNewCollection;
  vcl::TEdit* NewCollectionName;
  vcl::TLabel* lblFileTitle;
  vcl::TLabel* lblUserEmail;
  vcl::TButton* btnLogout;
  vcl::TImageList* UploadImages;
  vcl::TImage* InProgressAnimation;
  vcl::TLabel* lblExt;
  vcl::TButton* btnPrevTrace;
  vcl::TButton* btnNextTrace;
  vcl::TLabel* lblFileNumber;

  TFileUploader Uploader;
  TRwTraceDataList Traces;
  bool SignedIn = false;
  HICON WarningIcon = nullptr;
  std::unique_ptr<vcl::TGIFImage> Animation;
  // Index into Traces; Traces.size() while there is none.
  size_t CurrentTrace = 0;

private:
  void CreateControls();
  void LoadPictures();
  bool LogIn();
  void UpdateAccountLine();
  void Upload();
  vcl::UnicodeString GetTargetCollectionName();
  bool NewCollectionExists(const vcl::UnicodeString& name);
  void UpdateCollectionControls();
  void UpdateNavigation();
  void ShowTraceNumber(int n);
  void ShowCurrentTrace();
  void ShowErrorText(const std::exception_ptr& error);

  void PlaceAnimation();
  void ShowReadyView();
  void ShowLoadingView();
  void ShowUploadingView();
  void ShowErrorView();
  void ShowSignedOutView();
  void StartAnimation();
  void StopAnimation();
  bool HasTrace() const { return CurrentTrace < Traces.size(); }
};
