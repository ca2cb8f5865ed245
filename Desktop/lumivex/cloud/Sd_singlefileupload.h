// The modal window in which the current trace of a trace window goes to the
// cloud: it holds the upload frame and shows itself only when the frame
// could sign in. The main window keeps it, hidden after use, until it
// closes itself.
#pragma once

#include <string>

#include "TRwTraceData.h"
#include "vcl/TBevel.h"
#include "vcl/TButton.h"
#include "vcl/TForm.h"

class TRef;
class TUploadFrame;

class TfrmSingleFileUpload : public vcl::TForm {
public:
  TfrmSingleFileUpload(vcl::TComponent* Owner, TRef* trace, int port, const std::string& server);
  ~TfrmSingleFileUpload() override;

  // Hands the trace to the frame and shows the form modally once the frame
  // is signed in.
  void Execute();
  void FormCreate(vcl::TObject* Sender);
  void FormDestroy(vcl::TObject* Sender);
  void FrameResize(vcl::TObject* Sender);
  void LoadCaptions();

  vcl::TBevel* Bevel1;
  vcl::TButton* btnClose;

  TRwTraceDataList Traces;
  TUploadFrame* UploadFrame = nullptr;  // owned; deleted by FormDestroy
  std::string ServerAddress;
  int ServerPort;
  TRef* Trace;  // not owned
};
