// An action with the appearance its clients take over: caption, hint,
// enabled, checked, visible, image, short cut, help context; checking one
// of a group (GroupIndex > 0) unchecks the others of its list.
#pragma once

#include "vcl/ShortCuts.h"
#include "vcl/TContainedAction.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TCustomAction : public TContainedAction {
public:
  explicit TCustomAction(TComponent* AOwner);
  ~TCustomAction() override;

  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& Value);
  UnicodeString Hint() const { return hint_; }
  void SetHint(const UnicodeString& Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  bool Checked() const { return checked_; }
  void SetChecked(bool Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool Value);
  int GroupIndex() const { return groupIndex_; }
  // Joining a group where another action is checked unchecks this one.
  void SetGroupIndex(int Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int Value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut Value);
  // An action without OnExecute is disabled by the idle update.
  bool DisableIfNoHandler = false;

  // The state of the list holds it (asSuspended, asSuspendedEnabled).
  bool Suspended() const;

  // Updates, then for an enabled action: AutoCheck toggles Checked (a
  // checked action of a group stays checked) and the action runs.
  bool Execute() override;
  // True when the short cut may run it (enabled after its update).
  virtual bool HandleShortCut();

  // Takes the properties and events of another TCustomAction.
  void Assign(TPersistent* Source) override;

private:
  UnicodeString caption_;
  UnicodeString hint_;
  bool enabled_ = true;
  bool checked_ = false;
  bool visible_ = true;
  bool autoCheck_ = false;
  int groupIndex_ = 0;
  int imageIndex_ = -1;
  int helpContext_ = 0;
  TShortCut shortCut_ = 0;
  bool checking_ = false;
};

}  // namespace vcl
