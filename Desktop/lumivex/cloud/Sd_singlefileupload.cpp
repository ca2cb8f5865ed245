/*
 * Shows a modal form for uploading one trace, leaving the upload itself to an embedded frame. The
 * constructor packs the trace into a one-element list, and FormCreate builds the frame with the
 * server address and port. Execute then hands the list to the frame and shows the form only if the
 * frame activates.
 */
#include "Sd_singlefileupload.h"

#include "Opentraces/TRef.h"
#include "Sd_uploadframe.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "vcl/AnsiString.h"
#include "vcl/TApplication.h"

using namespace vcl;

namespace {

// The file name without its folder, in the system code page.
std::string NameWithoutFolder(const UnicodeString& path)
{
  const std::u16string& text = path.u16();
  size_t slash = text.find_last_of(u"\\/");
  // Both kinds of slash count, so "C:\data\a.sor" gives "a.sor"; a path without a slash is
  // returned whole.
  return AnsiString(UnicodeString(slash == std::u16string::npos ? text : text.substr(slash + 1))).str();
}

}  // namespace

TfrmSingleFileUpload::TfrmSingleFileUpload(TComponent* Owner, TRef* trace, int port, const std::string& server)
    : TForm(Owner), ServerAddress(server), ServerPort(port), Trace(trace)
{
  SetCaption(u"Upload File");
  SetBorderStyle(bsDialog);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  SetClientWidth(601);
  SetClientHeight(405);
  SetPosition(poMainFormCenter);

  Bevel1 = new TBevel(this);
  Bevel1->SetParent(this);
  Bevel1->SetBounds(0, 359, 601, 46);
  Bevel1->SetAlign(alBottom);
  Bevel1->SetShape(bsTopLine);
  btnClose = new TButton(this);
  btnClose->SetParent(this);
  btnClose->SetBounds(518, 372, 75, 25);
  btnClose->SetCaption(u"Close");
  btnClose->SetModalResult(mrOk);
  btnClose->SetAnchors(TAnchors{akRight, akBottom});

  TRwTraceData data;
  if (trace) {
    // The trace keeps ownership of its data, so it has to outlive the use of this pointer. With a
    // null trace the list still gets one element, with neither data nor name filled in.
    data.SorData = trace->Data.get();
    data.FileName = NameWithoutFolder(trace->FileName);
  }
  Traces.push_back(data);

  if (!Application->ShowMainForm || !Application->MainForm())
    SetPosition(poScreenCenter);

  // The handlers must be in place before AfterConstruction, which fires OnCreate and so builds the
  // frame.
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
  AfterConstruction();
}

TfrmSingleFileUpload::~TfrmSingleFileUpload()
{
  // The frame (and with it the upload client, which waits for its worker)
  // goes while the form is whole.
  FormDestroy(this);
}

void TfrmSingleFileUpload::FormCreate(TObject*)
{
  UploadFrame = new TUploadFrame(this, ServerPort, ServerAddress);
  UploadFrame->OnResize = [this](TObject* sender) { FrameResize(sender); };
  UploadFrame->SetParent(this);
  UploadFrame->SetLeft(0);
  UploadFrame->SetTop(0);
  UploadFrame->SetVisible(false);
  LoadCaptions();
}

void TfrmSingleFileUpload::FormDestroy(TObject*)
{
  delete UploadFrame;
  // Clearing the pointer makes a second call harmless, as both OnDestroy and the destructor can
  // lead here.
  UploadFrame = nullptr;
}

void TfrmSingleFileUpload::FrameResize(TObject* Sender)
{
  if (auto* control = dynamic_cast<TWinControl*>(Sender))
    SetWidth(control->Width());
}

void TfrmSingleFileUpload::LoadCaptions()
{
  SetControlCaptionFromResource(this, StringResource, 60110);
  SetControlCaptionFromResource(btnClose, StringResource, 1013);
  if (UploadFrame)
    UploadFrame->LoadCaptions();
}

void TfrmSingleFileUpload::Execute()
{
  // The frame must already exist here, and it gets its traces before it is activated.
  UploadFrame->SetTraces(Traces);
  if (UploadFrame->Activate())
    ShowModal();
}
