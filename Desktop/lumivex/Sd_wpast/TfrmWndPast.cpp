/*
 * Lets the user copy traces between child windows through a tick list. The constructor builds the
 * form and fills the list once: each matching window gives an entry named after its first trace,
 * its further own traces follow indented, and every entry carries its window as its object. A
 * click goes to ItemChecked or ItemUnchecked, which find traces by file name; the indent alone
 * tells a trace's entry from a window's. The entry text is therefore data as well as display.
 */
#include "TfrmWndPast.h"

#include <memory>

#include "MinimizeName.h"
#include "Opentraces/ChildCommand.h"
#include "Opentraces/TChildActionTarget.h"
#include "Opentraces/TOpenTraces.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "TfrmChild.h"
#include "TfrmRefListContainer.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"

const char16_t QuickPasteIndent[] = u"     ";

namespace {

// Must equal the length of QuickPasteIndent, since both the compare and the cut below count on it.
constexpr int IndentLength = 5;

// A text shorter than the indent compares unequal, so an empty entry is no trace item.
bool IsTraceItem(const UnicodeString& text) { return text.u16().compare(0, IndentLength, QuickPasteIndent) == 0; }

}  // namespace

UnicodeString StripIndent(const UnicodeString& text)
{
  return IsTraceItem(text) ? UnicodeString(text.u16().substr(IndentLength)) : text;
}

TfrmWndPast::TfrmWndPast(TfrmChild* AOwner, TForm* frame) : TForm(AOwner), receiver_(AOwner)
{
  SetName(u"frmWndPast");
  SetBorderStyle(bsSizeToolWin);
  SetPosition(poMainFormCenter);
  SetClientWidth(300);
  SetClientHeight(220);
  lbxWindows = new TCheckListBox(this);
  lbxWindows->SetParent(this);
  lbxWindows->SetAlign(alClient);
  // OnDrawItem is raised only for an owner-draw style.
  lbxWindows->SetStyle(lbOwnerDrawFixed);
  lbxWindows->SetItemHeight(18);
  lbxWindows->Font()->SetStyle(TFontStyles() << fsBold);
  lbxWindows->OnClickCheck = [this](TObject* s) { lbxWindowsClickCheck(s); };
  lbxWindows->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState s) {
    lbxWindowsDrawItem(c, i, r, s);
  };
  lbxWindows->OnKeyPress = [this](TObject* s, WCHAR& key) { lbxWindowsKeyPress(s, key); };
  SetHelpContext(1039);
  LoadStrings();
  // Comes last because it writes into the list box made above.
  FillList(frame);
}

void TfrmWndPast::LoadStrings()
{
  SetCaption(StringResource != nullptr ? StringResource->GetString(5509) : UnicodeString(u"Quick paste"));
}

void TfrmWndPast::FillList(TForm* frame)
{
  if (frame == nullptr || receiver_ == nullptr)
    return;
  std::vector<TfrmChild*> windows;
  for (int i = 0; i < frame->MDIChildCount(); ++i) {
    auto* child = dynamic_cast<TfrmChild*>(frame->MDIChildren(i));
    if (child == nullptr || child == receiver_ || child->IsTemperatureMode() != receiver_->IsTemperatureMode())
      continue;
    // The entry is named after trace 0, so a window without traces cannot have one.
    if (child->RefList()->Count() == 0)
      continue;
    windows.push_back(child);
  }
  TStrings* items = lbxWindows->Items();
  // Sorting puts the window entries in order by name. It is off again before the traces go in,
  // because they belong right below their window and not where their own text would sort.
  lbxWindows->SetSorted(true);
  for (TfrmChild* child : windows)
    items->AddObject(child->RefList()->Items(0)->FileName, child);
  lbxWindows->SetSorted(false);
  for (TfrmChild* child : windows) {
    const int own = child->RefList()->OwnCount();
    if (own <= 1)
      continue;
    // Looked up afresh for each window, as inserts for earlier ones shift the entries. With the
    // window at 4 and three own traces, traces 1 and 2 land at 5 and 6.
    const int at = items->IndexOf(child->RefList()->Items(0)->FileName);
    for (int j = 1; j < own; ++j)
      items->InsertObject(at + j, QuickPasteIndent + child->RefList()->GetOwn(j)->FileName, child);
  }
  TRefList* held = receiver_->RefList();
  // Trace 0 is the one a window is listed under, so it does not count as a copy, here or in
  // ItemUnchecked.
  for (int i = 1; i < held->Count(); ++i) {
    const UnicodeString& name = held->Items(i)->FileName;
    int found = items->IndexOf(name);
    if (found < 0)
      found = items->IndexOf(QuickPasteIndent + name);
    if (found >= 0)
      lbxWindows->SetChecked(found, true);
  }
}

// Drives both windows with one temporary action whose Tag names the command: copy in the source,
// then paste in the receiver. The copy has to run first, since the receiver is asked only
// afterwards whether it can paste. False means the paste was never run.
bool TfrmWndPast::PasteInto(TfrmChild* window, int copyTag)
{
  auto action = std::make_unique<TAction>(this);
  auto* source = dynamic_cast<TChildActionTarget*>(window);
  auto* target = dynamic_cast<TChildActionTarget*>(receiver_);
  if (source == nullptr || target == nullptr)
    return false;
  action->Tag = copyTag;
  source->ChildActionExecute(action.get());
  action->Tag = ccCmpRefPaste;
  // A window that does not answer leaves the paste off.
  action->SetEnabled(false);
  target->ChildActionUpdate(action.get());
  if (!action->Enabled())
    return false;
  target->ChildActionExecute(action.get());
  return true;
}

void TfrmWndPast::ItemChecked(int index)
{
  auto* window = dynamic_cast<TfrmChild*>(lbxWindows->Items()->Objects(index));
  const UnicodeString text = lbxWindows->Items()->Strings(index);
  bool pasted = false;
  if (window != nullptr) {
    if (IsTraceItem(text)) {
      // A trace no longer in its window copies nothing: the buffer's old
      // trace must not be pasted instead.
      const int found = window->RefList()->IndexOfFileName(AnsiString(StripIndent(text)).c_str());
      if (found >= 0 && window->OpenTraces() != nullptr) {
        // Set before the copy, because the action carries only the command and not which trace is
        // meant.
        window->OpenTraces()->IndexedCopyIndex = found;
        pasted = PasteInto(window, ccCmpRefIndexedCopy);
      }
    } else {
      pasted = PasteInto(window, ccCmpRefMainCopy);
    }
  }
  // The box has already ticked the entry; the tick is taken back so that it does not claim a copy
  // that was not made.
  if (!pasted)
    lbxWindows->SetChecked(index, false);
}

void TfrmWndPast::ItemUnchecked(int index)
{
  const UnicodeString name = StripIndent(lbxWindows->Items()->Strings(index));
  TRefList* held = receiver_->RefList();
  for (int i = 1; i < held->Count(); ++i) {
    if (held->Items(i)->FileName != name)
      continue;
    // Done before the deletion, while the index still means this trace.
    if (container_ != nullptr)
      container_->SetItemIndex(i);
    receiver_->DeleteRef(i);
    // The deletion changes the list being walked, so the loop must end here; a second trace of the
    // same name stays.
    break;
  }
}

void TfrmWndPast::lbxWindowsClickCheck(TObject*)
{
  const int index = lbxWindows->ItemIndex();
  if (index < 0 || receiver_ == nullptr)
    return;
  // The box changes the tick before it raises the event, so Checked is already the new state.
  if (lbxWindows->Checked(index))
    ItemChecked(index);
  else
    ItemUnchecked(index);
  if (receiver_->RefBox != nullptr)
    receiver_->RefBox->Activate(false);
}

void TfrmWndPast::lbxWindowsDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState)
{
  TCanvas* canvas = lbxWindows->Canvas();
  const UnicodeString text = lbxWindows->Items()->Strings(Index);
  const UnicodeString prefix = IsTraceItem(text) ? UnicodeString(QuickPasteIndent) : UnicodeString();
  // The indent takes its share of the row: with a row of 300 pixels and an indent of 20, the name
  // is shortened to fit 280.
  const int indent = prefix.IsEmpty() ? 0 : canvas->TextWidth(prefix);
  canvas->FillRect(Rect);
  canvas->TextOut(Rect.Left, Rect.Top, prefix + MinimizeName(StripIndent(text), canvas, Rect.Width() - indent));
}

void TfrmWndPast::lbxWindowsKeyPress(TObject*, WCHAR& Key)
{
  // Ticks have taken effect by now, so the keys only set the form's result; Enter with nothing
  // selected counts as cancel.
  if (Key == VK_RETURN) {
    SetModalResult(lbxWindows->ItemIndex() >= 0 ? mrOk : mrCancel);
  } else if (Key == VK_ESCAPE) {
    SetModalResult(mrCancel);
  } else if (Key == u' ') {
    // The space bar would toggle the tick.
    Key = u'+';
  }
}
