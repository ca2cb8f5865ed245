/*
 * Carries a cloud upload from sign-in to result. Activate signs in through Uploader and shows a
 * waiting view; the collections-loaded event then fills the combo box and opens the ready view,
 * where the user picks a collection and edits trace names. Upload turns the items of Traces into
 * entries for Uploader, whose events report back by index into Traces, so that list has to keep
 * its order while an upload runs. A view switches sets of controls on and off and leaves alone
 * what it does not name, so the order of the view calls matters.
 */
#include "Sd_uploadframe.h"

#include <array>
#include <string_view>

#include "Stringutils.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/StringFormat.h"
#include "Vcl_util/TStringResource.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "vcl/AnsiString.h"
#include "vcl/DateTime.h"
#include "vcl/TApplication.h"
#include "vcl/TBitmap.h"
#include "vcl/TPngImage.h"
#include "vcl/TStream.h"
#include "win/module.h"

using namespace vcl;

namespace {

// Table order matters: the first one a name ends with is its extension.
constexpr std::array<std::u16string_view, 3> KnownExtensions = {u".sor", u".sor.pdf", u".pdf"};

// Folds A to Z and nothing else, so the result does not depend on the user's locale. That is
// enough here because the known extensions are plain ASCII.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only the name is folded, never the extension, so a new entry in KnownExtensions must be written
// in lower case or the case-blind search will miss it.
bool EndsWith(std::u16string_view name, std::u16string_view ext, bool ignoreCase)
{
  // Must come before the subtraction below: the sizes are unsigned, and a name shorter than the
  // extension would wrap to a huge offset.
  if (name.size() < ext.size())
    return false;
  // For "East.sor" the offset is 8 - 4 = 4 and the tail is ".sor". A name that is nothing but
  // ".sor" matches too and leaves an empty stem.
  std::u16string_view tail = name.substr(name.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i) {
    char16_t a = ignoreCase ? FoldAscii(tail[i]) : tail[i];
    if (a != ext[i])
      return false;
  }
  return true;
}

// The view returned points into the constant table, not into the name, so it stays valid after the
// name is gone. "a.sor.pdf" fails on ".sor", then matches ".sor.pdf"; with ".pdf" tried earlier,
// ".sor" would stay in the stem.
std::u16string_view FindExtension(std::u16string_view name, bool ignoreCase)
{
  for (std::u16string_view ext : KnownExtensions)
    if (EndsWith(name, ext, ignoreCase))
      return ext;
  return {};
}

// The length is passed along, so the text needs no terminator. Empty text gives a size of 0 in
// WideToUtf8 and comes back as an empty string.
std::string ToUtf8(const std::u16string& text)
{
  return WideToUtf8(reinterpret_cast<const WCHAR*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace

vcl::UnicodeString GetKnownExtension(const vcl::UnicodeString& name)
{
  return vcl::UnicodeString(FindExtension(name.u16(), true));
}

// "East.SOR.PDF" becomes "East". With no known extension the view is empty, nothing is cut off and
// the name comes back whole.
vcl::UnicodeString StripKnownExtension(const vcl::UnicodeString& name)
{
  std::u16string_view ext = FindExtension(name.u16(), true);
  return vcl::UnicodeString(name.u16().substr(0, name.u16().size() - ext.size()));
}

// The extension is taken from the table, not from the old name: "A.SOR" with the title "East"
// becomes "East.sor". The lower-case form is the one the exact comparison in MakeUploadEntry
// accepts.
vcl::UnicodeString ReplaceTitle(const vcl::UnicodeString& name, const vcl::UnicodeString& title)
{
  return vcl::UnicodeString(title.u16() + std::u16string(FindExtension(name.u16(), true)));
}

std::unique_ptr<TFileUploader::TEntry> MakeUploadEntry(const TRwTraceData& trace, const vcl::UnicodeString& collection)
{
  // FileName holds text in the ANSI code page. It is widened here so that the stem can later go to
  // the entry as UTF-8.
  std::u16string name = vcl::AnsiString(trace.FileName).ToUnicode().u16();
  std::u16string_view ext = FindExtension(name, false);
  if (ext.empty())
    return nullptr;
  std::unique_ptr<TFileUploader::TEntry> entry;
  // The two report extensions share one entry type. "East.sor" and "East.sor.pdf" both get the
  // name "East" but differ in the type of their entry.
  if (ext == u".sor")
    entry = std::make_unique<TFileUploader::TSorFileEntry>();
  else
    entry = std::make_unique<TFileUploader::TPdfFileEntry>();
  std::u16string stem = name.substr(0, name.size() - ext.size());
  // A report entry carries the report: the client reads it from the path.
  // Only a trace-file entry carries the trace itself.
  if (ext == u".sor" && trace.SorData != nullptr) {
    // A trace the writer cannot write whole is not uploaded at all.
    entry->Data = WriteSorBytes(*trace.SorData);
    // Empty bytes are the writer's sign of failure, so the half-built entry is dropped and the
    // caller gets none.
    if (entry->Data.empty())
      return nullptr;
  }
  entry->FileName = trace.FilePath;
  entry->Name = ToUtf8(stem);
  entry->CollectionName = ToUtf8(collection.u16());
  return entry;
}

namespace {

constexpr int kAnimationResource = 204;
// The banner is the frame's own picture, apart from the program's logos.
constexpr int kBannerResource = 210;

// Gives empty text while no string table is loaded. The constructor depends on this, since its
// ready view already asks for the account captions.
UnicodeString TableText(int id) { return StringResource ? StringResource->GetString(id) : UnicodeString(); }

UnicodeString FromAnsi(const std::string& text) { return AnsiString(text).ToUnicode(); }

// The owner frees the control and the parent displays it; they differ for the controls inside the
// group box. Left and top count from the parent's client area.
template <typename T>
T* Place(TWinControl* parent, TComponent* owner, int left, int top, int width, int height)
{
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

TLabel* PlaceLabel(TWinControl* parent, TComponent* owner, int left, int top, int width, int height,
                   const char16_t* caption, TAlignment alignment)
{
  auto* label = Place<TLabel>(parent, owner, left, top, width, height);
  // Automatic sizing goes off before the caption is set. Otherwise the label would shrink to its
  // text, and right alignment and the centring in PlaceAnimation would work from the wrong size.
  label->SetAutoSize(false);
  label->SetCaption(caption);
  label->SetAlignment(alignment);
  return label;
}

TButton* PlaceButton(TWinControl* parent, TComponent* owner, int left, int top, int width, int height,
                     const char16_t* caption)
{
  auto* button = Place<TButton>(parent, owner, left, top, width, height);
  button->SetCaption(caption);
  return button;
}

// Centred on the other control: the quotient truncated toward zero.
int CentredTop(TControl* on, TControl* self) { return on->Top() + (on->Height() - self->Height()) / 2; }

void ShowControls(std::initializer_list<TControl*> controls, bool visible)
{
  for (TControl* control : controls)
    control->SetVisible(visible);
}

// The Upload button's picture: an arrow going up out of a tray.
void DrawUploadIcon(TBitmap& bitmap, TColor transparent)
{
  bitmap.SetSize(24, 24);
  TCanvas* canvas = bitmap.Canvas();
  // The background is filled with the key colour, which AddMasked later turns transparent. The
  // arrow and the tray must therefore never use that colour.
  canvas->Brush()->SetColor(transparent);
  canvas->FillRect(TRect(0, 0, 24, 24));
  // TColor keeps its bytes as blue, green, red, so 0xA86022 is a blue with blue A8, green 60 and
  // red 22.
  canvas->Pen()->SetColor(static_cast<TColor>(0xA86022));
  canvas->Brush()->SetColor(static_cast<TColor>(0xA86022));
  const TPoint arrow[] = {{12, 2}, {21, 11}, {15, 11}, {15, 17}, {9, 17}, {9, 11}, {3, 11}};
  // The 6 is the index of the last point, as in VCL's open-array calls, and not the number of
  // points, which is seven.
  canvas->Polygon(arrow, 6);
  canvas->Pen()->SetColor(static_cast<TColor>(0x545454));
  canvas->Brush()->SetColor(static_cast<TColor>(0x545454));
  canvas->FillRect(TRect(2, 19, 22, 22));
}

}  // namespace

TUploadFrame::TUploadFrame(TComponent* Owner, int port, const std::string& server)
    : TFrame(Owner), Uploader(server, port), CurrentTrace(0)
{
  // The controls come first because the event handlers and LoadPictures use them. The ready view
  // comes last, when the controls have their pictures and Traces is still empty, so the navigation
  // starts hidden.
  CreateControls();
  // These handlers capture the frame and change its controls. VCL controls belong to the main
  // thread, so the events have to arrive there.
  Uploader.OnLoginFailed = [this](TObject* sender, const UnicodeString& text) { UploaderLoginFailed(sender, text); };
  Uploader.OnFileUploadStarted = [this](TObject* sender, int index, const UnicodeString& text) {
    UploaderFileStarted(sender, index, text);
  };
  Uploader.OnFileUploaded = [this](TObject* sender, int index, const UnicodeString& text) {
    UploaderFileUploaded(sender, index, text);
  };
  Uploader.OnUploadFailed = [this](TObject* sender, int index, const UnicodeString& text) {
    UploaderUploadFailed(sender, index, text);
  };
  Uploader.OnCollectionsLoaded = [this](TObject* sender, const UnicodeString& text) {
    UploaderCollectionsLoaded(sender, text);
  };
  Uploader.OnCollectionsFailed = [this](TObject* sender, const UnicodeString& text) {
    UploaderCollectionsFailed(sender, text);
  };
  LoadPictures();
  ShowReadyView();
}

// Uploader is declared before Traces and so is destroyed after it, once this body has ended. The
// handlers have to be detached here, while the members they use still exist.
TUploadFrame::~TUploadFrame()
{
  // The uploader waits for a running worker; its notifications must find
  // nobody, since the controls go with the frame.
  Uploader.OnLoginFailed = nullptr;
  Uploader.OnFileUploadStarted = nullptr;
  Uploader.OnFileUploaded = nullptr;
  Uploader.OnUploadFailed = nullptr;
  Uploader.OnCollectionsLoaded = nullptr;
  Uploader.OnCollectionsFailed = nullptr;
  Animation.reset();
  Traces.clear();
}

// The English captions are defaults that LoadCaptions replaces from the string table. A caption
// added here needs a matching line there if it is to be translated.
void TUploadFrame::CreateControls()
{
  SetBounds(0, 0, 546, 355);

  Image1 = Place<TImage>(this, this, 0, 0, 185, 355);
  Image1->SetAlign(alLeft);
  lblProgressMsg = PlaceLabel(this, this, 255, 270, 261, 13, u"", taLeftJustify);
  imgWarning = Place<TImage>(this, this, 216, 262, 33, 33);
  lblErrorMsg = PlaceLabel(this, this, 255, 262, 274, 65, u"", taLeftJustify);
  lblErrorMsg->SetWordWrap(true);
  btnUpload = PlaceButton(this, this, 440, 262, 89, 32, u"Upload");
  btnUpload->OnClick = [this](TObject* sender) { btnUploadClick(sender); };
  FileTitleEdit = Place<TEdit>(this, this, 330, 215, 161, 21);
  FileTitleEdit->OnChange = [this](TObject* sender) { FileTitleEditChange(sender); };

  grbCollection = Place<TGroupBox>(this, this, 193, 50, 341, 157);
  grbCollection->SetCaption(u" Upload to collection ");
  // Both radio buttons have the group box as parent, which makes them exclude each other. Their
  // positions, and those of the combo box and the edit, count from the group box.
  rbAddToExistingCollection = Place<TRadioButton>(grbCollection, this, 41, 25, 180, 17);
  rbAddToExistingCollection->SetCaption(u"Existing");
  rbAddToExistingCollection->OnClick = [this](TObject* sender) { rbAddToExistingCollectionClick(sender); };
  cbxExistingCollections = Place<TComboBox>(grbCollection, this, 87, 45, 209, 21);
  rbAddToNewCollection = Place<TRadioButton>(grbCollection, this, 41, 86, 180, 17);
  rbAddToNewCollection->SetCaption(u"New");
  rbAddToNewCollection->OnClick = [this](TObject* sender) { rbAddToNewCollectionClick(sender); };
  NewCollectionName = Place<TEdit>(grbCollection, this, 87, 106, 207, 21);
  NewCollectionName->SetTextHint(u"Enter name for new collection");
  NewCollectionName->OnEnter = [this](TObject* sender) { NewCollectionNameEnter(sender); };
  NewCollectionName->OnExit = [this](TObject* sender) { NewCollectionNameExit(sender); };

  lblFileTitle = PlaceLabel(this, this, 253, 218, 60, 13, u"Trace name:", taRightJustify);
  lblUserEmail = PlaceLabel(this, this, 214, 7, 320, 13, u"You are signed in as: ", taRightJustify);
  btnLogout = PlaceButton(this, this, 469, 27, 61, 21, u"Log out");
  btnLogout->OnClick = [this](TObject* sender) { btnLogoutClick(sender); };
  // The size must match the 24 by 24 bitmap that DrawUploadIcon paints.
  UploadImages = new TImageList(this, 24, 24);
  InProgressAnimation = Place<TImage>(this, this, 216, 262, 29, 29);
  InProgressAnimation->SetTransparent(true);
  lblExt = PlaceLabel(this, this, 494, 218, 49, 13, u".sor", taLeftJustify);
  btnPrevTrace = PlaceButton(this, this, 330, 240, 30, 19, u"<");
  btnPrevTrace->SetVisible(false);
  btnPrevTrace->OnClick = [this](TObject* sender) { btnPrevTraceClick(sender); };
  btnNextTrace = PlaceButton(this, this, 360, 240, 29, 19, u">");
  btnNextTrace->SetVisible(false);
  btnNextTrace->OnClick = [this](TObject* sender) { btnNextTraceClick(sender); };
  lblFileNumber = PlaceLabel(this, this, 253, 242, 63, 13, u"1 of 1", taRightJustify);

  // Tab order: the collection first, then the trace's name and Upload.
  grbCollection->SetTabOrder(0);
  FileTitleEdit->SetTabOrder(1);
  btnUpload->SetTabOrder(2);
}

void TUploadFrame::LoadPictures()
{
  HMODULE module = GetModuleHandleW(nullptr);
  TPngImage banner;
  banner.LoadFromResourceID(module, kBannerResource);
  Image1->Picture()->SetGraphic(&banner);

  TBitmap icon;
  DrawUploadIcon(icon, clFuchsia);
  UploadImages->AddMasked(&icon, clFuchsia);
  btnUpload->SetImages(UploadImages);
  btnUpload->SetImageIndex(0);

  // The system's shared icon: drawn once on the frame's face, never freed.
  WarningIcon = LoadIconW(nullptr, IDI_WARNING);
  TBitmap warning;
  // The bitmap takes the size of the image control, 33 by 33, and is filled with the face colour
  // first, so the clear parts of the 32 by 32 icon blend into the frame.
  warning.SetSize(imgWarning->Width(), imgWarning->Height());
  warning.Canvas()->Brush()->SetColor(clBtnFace);
  warning.Canvas()->FillRect(TRect(0, 0, warning.Width(), warning.Height()));
  DrawIconEx(warning.Canvas()->Handle(), 0, 0, WarningIcon, 32, 32, 0, nullptr, DI_NORMAL);
  imgWarning->Picture()->SetGraphic(&warning);

  Animation = std::make_unique<TGIFImage>();
  {
    TResourceStream stream(module, kAnimationResource, RT_RCDATA);
    Animation->LoadFromStream(&stream);
  }
  Animation->AnimationLoop = 0;
  Animation->Animate = true;
  InProgressAnimation->Picture()->SetGraphic(Animation.get());
}

void TUploadFrame::LoadCaptions()
{
  SetControlCaptionFromResource(grbCollection, StringResource, 60111);
  SetControlCaptionFromResource(rbAddToExistingCollection, StringResource, 60112);
  SetControlCaptionFromResource(rbAddToNewCollection, StringResource, 60113);
  SetControlCaptionFromResource(lblFileTitle, StringResource, 60114);
  SetControlCaptionFromResource(btnUpload, StringResource, 60115);
  // The text hint is no caption, so it is set by hand. Without a table the English hint stays,
  // where TableText would blank it. Upload shows the same text when the name is missing.
  if (StringResource)
    NewCollectionName->SetTextHint(TableText(60124));
}

void TUploadFrame::SetTraces(const TRwTraceDataList& list)
{
  // A caller may pass the frame's own list to show it again from the first trace; the copy is
  // skipped then.
  if (&list != &Traces)
    Traces = list;
  if (Traces.empty()) {
    // The size is 0 here, so the index equals the size and HasTrace is false; edits to the title
    // are then ignored.
    CurrentTrace = Traces.size();
    return;
  }
  CurrentTrace = 0;
  UpdateNavigation();
  ShowTraceNumber(1);
  ShowCurrentTrace();
}

// Rethrows the stored exception to sort it by type: a VCL exception shows its own message,
// anything else a general text. The caption stays set afterwards, and Activate reads it for its
// message box.
void TUploadFrame::ShowErrorText(const std::exception_ptr& error)
{
  ShowErrorView();
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    lblErrorMsg->SetCaption(e.Message);
  } catch (...) {
    lblErrorMsg->SetCaption(TableText(3001));
  }
}

// Returns false both when the sign-in is refused and when it throws. The exception ends here, so
// callers need only test the result.
bool TUploadFrame::Activate()
{
  bool result = false;
  try {
    if (LogIn()) {
      UpdateAccountLine();
      SetVisible(true);
      result = true;
    }
  } catch (...) {
    ShowErrorText(std::current_exception());
    // The form stays hidden after a failed sign-in: without the box the
    // user would see nothing at all.
    if (!Visible())
      Application->MessageBox(lblErrorMsg->Caption(), TableText(60101), MB_TASKMODAL | MB_ICONERROR);
  }
  return result;
}

void TUploadFrame::Deactivate() { SetVisible(false); }

// The waiting view appears only after a successful sign-in and lasts until a collections event
// replaces it. An exception passes through to Activate or btnLogoutClick, which both show its
// text.
bool TUploadFrame::LogIn()
{
  bool signedIn = Uploader.LoginAndLoadCollections();
  if (signedIn)
    ShowLoadingView();
  return signedIn;
}

// An empty user name means signed out. SignedIn is set here and nowhere else, and it decides what
// btnLogoutClick does, so the button's caption and its action change together.
void TUploadFrame::UpdateAccountLine()
{
  std::string name = Uploader.GetUserName();
  SignedIn = !name.empty();
  if (SignedIn) {
    lblUserEmail->SetCaption(TableText(60118) + u"<" + FromAnsi(name) + u">");
    btnLogout->SetCaption(TableText(60119));
  } else {
    lblUserEmail->SetCaption(TableText(60117));
    btnLogout->SetCaption(TableText(60120));
  }
}

// One button with two actions: it signs out while SignedIn is set and signs in otherwise. That is
// why the signed-out view does not hide it.
void TUploadFrame::btnLogoutClick(TObject*)
{
  if (SignedIn) {
    Uploader.GetAuthenticationProvider()->ForgetCredentials();
    ShowSignedOutView();
    return;
  }
  try {
    if (!LogIn())
      ShowSignedOutView();
  } catch (...) {
    ShowErrorText(std::current_exception());
  }
}

void TUploadFrame::btnUploadClick(TObject*) { Upload(); }

// The collection is settled before any entry is built, so a refusal leaves the ready view and the
// edited names as they were.
void TUploadFrame::Upload()
{
  UnicodeString collection;
  try {
    collection = GetTargetCollectionName();
  } catch (const ECollectionAlreadyExists& e) {
    Application->MessageBox(FormatStringText(TableText(60126), u"%s", e.Message), TableText(60101),
                            MB_TASKMODAL | MB_ICONWARNING);
    return;
  }
  // A collection without a name cannot be found again: refused here.
  if (collection.IsEmpty()) {
    Application->MessageBox(TableText(60124), TableText(60101), MB_TASKMODAL | MB_ICONWARNING);
    return;
  }
  std::vector<TFileUploader::TEntry*> entries;
  entries.reserve(Traces.size());
  // Each trace takes one slot, a null one if MakeUploadEntry gives none, so positions in entries
  // match those in Traces. After release the frame no longer owns the entries and does not delete
  // them.
  for (const TRwTraceData& trace : Traces)
    entries.push_back(MakeUploadEntry(trace, collection).release());
  // Comes before the start, so that the progress label is visible for the first report. It also
  // hides the title edit and the navigation, which keeps the user from renaming traces during the
  // upload.
  ShowUploadingView();
  Uploader.GetAuthenticationProvider()->SetLoggedIn(true);
  Uploader.StartUpload(entries);
}

// Empty text stands for no usable choice: nothing selected in the combo box, an empty new name, or
// neither button checked. Upload refuses it. A new name that is already taken is thrown instead,
// so the user gets a different message.
UnicodeString TUploadFrame::GetTargetCollectionName()
{
  if (rbAddToExistingCollection->Checked()) {
    int index = cbxExistingCollections->ItemIndex();
    return index >= 0 ? cbxExistingCollections->Items()->Strings(index) : UnicodeString();
  }
  if (rbAddToNewCollection->Checked()) {
    UnicodeString name = NewCollectionName->Text();
    if (NewCollectionExists(name))
      throw ECollectionAlreadyExists(name);
    return name;
  }
  return UnicodeString();
}

bool TUploadFrame::NewCollectionExists(const UnicodeString& name)
{
  return Uploader.CollectionExists(WideToUtf8(reinterpret_cast<const WCHAR*>(name.c_str()), name.Length()));
}

// Brings the two halves of the group box in line with the radio buttons. With an empty combo box
// the choice is forced to a new collection, and this has to happen before the checked states are
// read below.
void TUploadFrame::UpdateCollectionControls()
{
  if (cbxExistingCollections->Items()->Count() == 0) {
    rbAddToNewCollection->SetChecked(true);
    rbAddToExistingCollection->SetEnabled(false);
  }
  cbxExistingCollections->SetEnabled(rbAddToExistingCollection->Checked());
  bool naming = rbAddToNewCollection->Checked();
  NewCollectionName->SetEnabled(naming);
  NewCollectionName->SetColor(naming ? clWindow : clBtnFace);
  // Italic marks the hint in an empty edit. Entering the edit makes the style plain for typing,
  // and leaving it empty brings italic back.
  if (NewCollectionName->Enabled() && NewCollectionName->Text().IsEmpty())
    NewCollectionName->Font()->SetStyle(TFontStyles() << fsItalic);
}

void TUploadFrame::rbAddToExistingCollectionClick(TObject*) { UpdateCollectionControls(); }

void TUploadFrame::rbAddToNewCollectionClick(TObject*) { UpdateCollectionControls(); }

void TUploadFrame::NewCollectionNameEnter(TObject*) { NewCollectionName->Font()->SetStyle(TFontStyles()); }

void TUploadFrame::NewCollectionNameExit(TObject*)
{
  if (NewCollectionName->Text().IsEmpty())
    NewCollectionName->Font()->SetStyle(TFontStyles() << fsItalic);
}

void TUploadFrame::UpdateNavigation() { ShowControls({lblFileNumber, btnPrevTrace, btnNextTrace}, Traces.size() > 1); }

// Takes a position counted from 1, while CurrentTrace counts from 0, so callers add 1. The
// position is filled in first and the total second.
void TUploadFrame::ShowTraceNumber(int n)
{
  UnicodeString text = FormatStringText(TableText(60125), u"%d", n);
  lblFileNumber->SetCaption(FormatStringText(text, u"%d", static_cast<int>(Traces.size())));
}

// Splits the name: the stem goes into the edit and the extension into a label beside it, so the
// user cannot type over the extension. FileTitleEditChange puts the two together again.
void TUploadFrame::ShowCurrentTrace()
{
  if (!HasTrace())
    return;
  UnicodeString name = FromAnsi(Traces[CurrentTrace].FileName);
  FileTitleEdit->SetText(StripKnownExtension(name));
  lblExt->SetCaption(GetKnownExtension(name));
}

// Each change is written straight into Traces, so moving to another trace or uploading needs no
// separate save step.
void TUploadFrame::FileTitleEditChange(TObject*)
{
  if (!HasTrace())
    return;
  TRwTraceData& trace = Traces[CurrentTrace];
  trace.FileName = AnsiString(ReplaceTitle(FromAnsi(trace.FileName), FileTitleEdit->Text())).str();
}

void TUploadFrame::btnNextTraceClick(TObject*)
{
  if (Traces.empty())
    return;
  // Wraps round: with three traces, index 2 gives 3 < 3, which is false, so the next is index 0.
  // Without a current trace it also starts at 0.
  CurrentTrace = HasTrace() && CurrentTrace + 1 < Traces.size() ? CurrentTrace + 1 : 0;
  ShowTraceNumber(static_cast<int>(CurrentTrace) + 1);
  ShowCurrentTrace();
}

void TUploadFrame::btnPrevTraceClick(TObject*)
{
  if (Traces.empty())
    return;
  // Wraps the other way: with three traces, index 0 goes to 2. The test for an empty list above
  // keeps size - 1 from wrapping.
  CurrentTrace = HasTrace() && CurrentTrace > 0 ? CurrentTrace - 1 : Traces.size() - 1;
  ShowTraceNumber(static_cast<int>(CurrentTrace) + 1);
  ShowCurrentTrace();
}

// Handlers of the uploader's events

void TUploadFrame::UploaderLoginFailed(TObject*, const UnicodeString& text)
{
  ShowControls({imgWarning, lblErrorMsg}, true);
  lblErrorMsg->SetCaption(text);
  ShowControls({grbCollection, lblFileTitle, FileTitleEdit, lblExt, btnUpload}, false);
  lblProgressMsg->SetLeft(260);
  lblProgressMsg->SetTop(297);
  // A label on a hidden frame cannot be seen, so the reason goes into a message box as well.
  if (!Visible())
    Application->MessageBox(text, TableText(60101), MB_TASKMODAL | MB_ICONERROR);
}

void TUploadFrame::UploaderCollectionsLoaded(TObject*, const UnicodeString&)
{
  int n = Uploader.GetCollectionCount();
  if (n <= 0) {
    // In this format mm after yyyy means the month, so the suggested name ends in eight digits for
    // year, month and day.
    NewCollectionName->SetText(u"Desktop_" + FormatDateTime(u"yyyymmdd", Now()));
  } else {
    cbxExistingCollections->Items()->Clear();
    for (int i = 0; i < n; ++i)
      cbxExistingCollections->Items()->Add(Uploader.GetCollectionName(i));
    cbxExistingCollections->SetItemIndex(0);
  }
  // Follows from what the combo box now holds. If it is empty, neither choice may be checked at
  // this point; UpdateCollectionControls below then selects the new collection.
  rbAddToExistingCollection->SetChecked(cbxExistingCollections->Items()->Count() > 0);
  lblProgressMsg->SetCaption(u"");
  ShowReadyView();
  UpdateCollectionControls();
}

void TUploadFrame::UploaderCollectionsFailed(TObject*, const UnicodeString& text)
{
  ShowErrorView();
  StopAnimation();
  lblErrorMsg->SetCaption(text);
}

void TUploadFrame::UploaderFileStarted(TObject*, int index, const UnicodeString&)
{
  // The index is used on Traces below, so one outside the list is ignored. The sign is tested
  // before the cast, which would turn a negative number into a large one.
  if (index < 0 || static_cast<size_t>(index) >= Traces.size())
    return;
  UnicodeString text = FormatStringText(TableText(60121), u"%d", index + 1);
  text = FormatStringText(text, u"%d", static_cast<int>(Traces.size()));
  // The file name goes in last, so a "%d" inside it is not taken for one of the number
  // placeholders.
  lblProgressMsg->SetCaption(FormatStringText(text, u"%s", FromAnsi(Traces[index].FileName)));
}

void TUploadFrame::UploaderFileUploaded(TObject*, int index, const UnicodeString&)
{
  // Only the last index ends the upload view; with three traces that is 2. The empty test is
  // needed because 0 - 1 wraps to the largest size, which an index of -1 would equal after the
  // cast.
  if (Traces.empty() || static_cast<size_t>(index) != Traces.size() - 1)
    return;
  ShowControls({grbCollection, lblFileTitle, FileTitleEdit, lblExt, btnUpload}, false);
  lblErrorMsg->SetVisible(true);
  lblProgressMsg->SetCaption(FormatStringText(TableText(60122), u"%d", static_cast<int>(Traces.size())));
  StopAnimation();
}

void TUploadFrame::UploaderUploadFailed(TObject*, int, const UnicodeString& text)
{
  ShowErrorView();
  StopAnimation();
  // A failure that left no reason still tells the user what to do.
  const UnicodeString reason = text.IsEmpty()
                                   ? UnicodeString(
                                         u"The cloud server did not take the file. Check the network connection and "
                                         u"try again.")
                                   : text;
  lblErrorMsg->SetCaption(TableText(60123) + u"\n" + reason);
}

// Views

void TUploadFrame::PlaceAnimation()
{
  InProgressAnimation->SetLeft(216);
  // With the sizes from CreateControls this gives 50 + (157 - 29) / 2 = 114. The label is centred
  // on the animation, 114 + (29 - 13) / 2 = 122, so the animation must be placed first.
  InProgressAnimation->SetTop(CentredTop(grbCollection, InProgressAnimation));
  lblProgressMsg->SetLeft(260);
  lblProgressMsg->SetTop(CentredTop(InProgressAnimation, lblProgressMsg));
}

void TUploadFrame::ShowReadyView()
{
  StopAnimation();
  // Also undoes the lower position that UploaderLoginFailed gives the progress label.
  PlaceAnimation();
  ShowControls({grbCollection, btnUpload, btnLogout, FileTitleEdit, lblFileTitle, lblExt}, true);
  ShowControls({lblFileNumber, btnPrevTrace, btnNextTrace}, Traces.size() > 1);
  ShowControls({lblProgressMsg, imgWarning}, false);
  imgWarning->SetBounds(216, 244, imgWarning->Width(), imgWarning->Height());
  lblErrorMsg->SetBounds(255, 244, lblErrorMsg->Width(), lblErrorMsg->Height());
  UpdateAccountLine();
}

void TUploadFrame::ShowLoadingView()
{
  PlaceAnimation();
  lblProgressMsg->SetCaption(TableText(60116));
  lblProgressMsg->SetVisible(true);
  ShowControls({grbCollection, btnUpload, btnLogout, FileTitleEdit, lblFileTitle, lblExt, lblFileNumber, btnPrevTrace,
                btnNextTrace},
               false);
  StartAnimation();
}

void TUploadFrame::ShowUploadingView()
{
  PlaceAnimation();
  lblProgressMsg->SetVisible(true);
  ShowControls({grbCollection, btnUpload, btnLogout, FileTitleEdit, lblFileTitle, lblExt, lblFileNumber, btnPrevTrace,
                btnNextTrace},
               false);
  StartAnimation();
}

// Does not touch the animation. Handlers that can run while it plays call StopAnimation
// themselves.
void TUploadFrame::ShowErrorView()
{
  ShowControls({imgWarning, lblErrorMsg}, true);
  ShowControls({grbCollection, lblFileTitle, FileTitleEdit, lblExt, btnUpload, lblProgressMsg, lblFileNumber,
                btnPrevTrace, btnNextTrace},
               false);
}

void TUploadFrame::ShowSignedOutView()
{
  StopAnimation();
  PlaceAnimation();
  ShowControls({lblProgressMsg, grbCollection, lblFileTitle, imgWarning, lblErrorMsg, FileTitleEdit, lblExt, btnUpload,
                lblFileNumber, btnPrevTrace, btnNextTrace},
               false);
  // Comes last, to read the user name again and turn the button and the account line to their
  // signed-out texts.
  UpdateAccountLine();
}

void TUploadFrame::StartAnimation()
{
  // Switches the graphic held by the picture, not the Animation member: VCL's TPicture assigns a
  // copy, so a change to the member would not reach the screen. The cast gives null for an empty
  // picture or another kind of graphic, and the switch is skipped.
  if (auto* shown = dynamic_cast<TGIFImage*>(InProgressAnimation->Picture()->Graphic()))
    shown->Animate = true;
  InProgressAnimation->SetVisible(true);
  InProgressAnimation->Invalidate();
}

void TUploadFrame::StopAnimation()
{
  if (auto* shown = dynamic_cast<TGIFImage*>(InProgressAnimation->Picture()->Graphic()))
    shown->Animate = false;
  InProgressAnimation->SetVisible(false);
}
