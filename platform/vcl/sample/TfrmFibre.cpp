/*
 * Builds the form's controls in code and moves one line of text between the edit and a file. The
 * menu items and the buttons lead to the same handlers, which run a dialog and then load or save.
 * Typing sets modified_, a finished load or save clears it, and the close query reads it to decide
 * whether to ask. loading_ keeps the load's own change of the edit from counting as typing.
 */
#include "TfrmFibre.h"

#include "vcl/ShortCuts.h"
#include "vcl/TApplication.h"
#include "vcl/TStringList.h"

using namespace vcl;

namespace {

TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const UnicodeString& caption, const UnicodeString& shortCut,
                   TNotifyEvent onClick)
{
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  // An empty shortCut leaves the item without one; the separator and Exit pass it so.
  if (!shortCut.IsEmpty())
    item->SetShortCut(TextToShortCut(shortCut));
  item->OnClick = std::move(onClick);
  parent->Add(item);
  return item;
}

}  // namespace

TfrmFibre::TfrmFibre(TComponent* AOwner) : TForm(AOwner)
{
  SetCaption(u"Fibre");
  SetPosition(poDesigned);
  SetBounds(60, 50, 360, 190);

  mnuMain = new TMainMenu(this);
  auto* file = new TMenuItem(this);
  file->SetCaption(u"&File");
  mnuMain->Items()->Add(file);
  AddItem(this, file, u"&Open...", u"Ctrl+O", [this](TObject* s) { OpenClick(s); });
  AddItem(this, file, u"&Save...", u"Ctrl+S", [this](TObject* s) { SaveClick(s); });
  AddItem(this, file, u"-", u"", nullptr);
  AddItem(this, file, u"E&xit", u"", [this](TObject*) { Close(); });
  SetMenu(mnuMain);

  lblName = new TLabel(this);
  lblName->SetParent(this);
  lblName->SetCaption(u"Fibre &name:");
  lblName->SetBounds(12, 14, 80, 16);
  edtName = new TEdit(this);
  edtName->SetParent(this);
  edtName->SetBounds(96, 10, 240, 22);
  edtName->OnChange = [this](TObject* s) { NameChange(s); };
  lblName->SetFocusControl(edtName);

  bvlLine = new TBevel(this);
  bvlLine->SetParent(this);
  bvlLine->SetShape(bsTopLine);
  bvlLine->SetBounds(12, 44, 324, 2);

  btnOpen = new TButton(this);
  btnOpen->SetParent(this);
  btnOpen->SetCaption(u"&Open...");
  btnOpen->SetBounds(12, 56, 90, 26);
  btnOpen->OnClick = [this](TObject* s) { OpenClick(s); };
  btnSave = new TButton(this);
  btnSave->SetParent(this);
  btnSave->SetCaption(u"&Save...");
  btnSave->SetBounds(110, 56, 90, 26);
  btnSave->OnClick = [this](TObject* s) { SaveClick(s); };

  lblStatus = new TLabel(this);
  lblStatus->SetParent(this);
  lblStatus->SetCaption(u"No file");
  lblStatus->SetBounds(12, 96, 324, 16);

  dlgOpen = new TOpenDialog(this);
  dlgOpen->SetFilter(u"Fibre names (*.fib)|*.fib|All files (*.*)|*.*");
  dlgOpen->SetOptions(TOpenOptions() << ofFileMustExist << ofHideReadOnly);
  dlgSave = new TSaveDialog(this);
  // Copied from dlgOpen, so that dialog's filter has to be set before this line.
  dlgSave->SetFilter(dlgOpen->Filter());
  dlgSave->SetDefaultExt(u"fib");
  dlgSave->SetOptions(TOpenOptions() << ofOverwritePrompt << ofHideReadOnly);

  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TfrmFibre::NameChange(TObject*)
{
  // OpenClick sets the edit's text under this flag; without it a freshly opened name would be
  // marked as changed.
  if (loading_)
    return;
  modified_ = true;
  lblStatus->SetCaption(u"Changed");
}

void TfrmFibre::OpenClick(TObject*)
{
  if (!dlgOpen->Execute())
    return;
  auto lines = std::make_unique<TStringList>();
  // Read before the form is touched: if loading throws, the old name, modified_ and the status
  // line stay as they were.
  lines->LoadFromFile(dlgOpen->FileName());
  loading_ = true;
  // Only the first line is the name; a file with no lines gives an empty one.
  edtName->SetText(lines->Count() > 0 ? lines->Strings(0) : UnicodeString());
  loading_ = false;
  modified_ = false;
  lblStatus->SetCaption(u"Opened " + dlgOpen->FileName());
}

bool TfrmFibre::SaveTo(const UnicodeString& FileName)
{
  auto lines = std::make_unique<TStringList>();
  lines->Add(edtName->Text());
  lines->SaveToFile(FileName);
  // Reached only when the file was written. A failed write leaves by exception with modified_
  // still set, so closing asks again.
  modified_ = false;
  lblStatus->SetCaption(u"Saved " + FileName);
  return true;
}

void TfrmFibre::SaveClick(TObject*)
{
  if (dlgSave->Execute())
    SaveTo(dlgSave->FileName());
}

void TfrmFibre::FormCloseQuery(TObject*, bool& CanClose)
{
  if (!modified_)
    return;
  switch (Application->MessageBox(u"Save the changed name?", u"Fibre", MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES:
    // Cancelling the save dialog makes this false and the form stays open, so the unsaved name is
    // not lost.
    CanClose = dlgSave->Execute() && SaveTo(dlgSave->FileName());
    break;
  // CanClose keeps the value the caller passed in, and the change is dropped.
  case IDNO:
    break;
  // Cancel, and any other answer such as a failed message box's 0, keeps the form open.
  default:
    CanClose = false;
    break;
  }
}
