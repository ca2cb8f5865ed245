// The screen as the class library sees it: its size (the window system's
// screen surface), the cursor shown over the whole program, and the forms
// of the program. Forms enter themselves in the list when they are made and
// leave it when freed (AddForm/RemoveForm), and tell the screen which of
// them is active (SetActiveForm).
#pragma once

#include <map>
#include <vector>

#include "vcl/TComponent.h"
#include "vcl/TCursor.h"
#include "vcl/TObject.h"
#include "win/user.h"

namespace vcl {

class TForm;  // the forms; the screen only keeps pointers to them

class TScreen : public TComponent {
public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  int Width() const;
  int Height() const;

  // Setting a cursor other than crDefault shows it at once over every
  // window of the program; crDefault lets each window show its own again.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor Value);
  // The cursor handle of a cursor number: the standard shapes from the
  // window system, the program's own ones as set; unknown numbers give the
  // default arrow.
  HCURSOR Cursors(TCursor Index) const;
  void SetCursors(TCursor Index, HCURSOR Handle);

  int FormCount() const { return static_cast<int>(forms_.size()); }
  // EListError outside 0..FormCount()-1.
  TForm* Forms(int Index) const;
  void AddForm(TForm* Form);
  void RemoveForm(TForm* Form);

  TForm* ActiveForm() const { return activeForm_; }
  void SetActiveForm(TForm* Form);
  TNotifyEvent OnActiveFormChange;

private:
  TCursor cursor_ = 0;
  std::map<TCursor, HCURSOR> own_;
  std::vector<TForm*> forms_;
  TForm* activeForm_ = nullptr;
};

// The program's one screen object.
extern TScreen* Screen;

}  // namespace vcl
