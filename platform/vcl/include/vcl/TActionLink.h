// A link to a TCustomAction: the action calls the setter of each property
// it changes on every link, and the link passes it to its client when that
// property is linked (the client's value still equals the action's).
#pragma once

#include "vcl/ShortCuts.h"
#include "vcl/TBasicActionLink.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TCustomAction;

class TActionLink : public TBasicActionLink {
public:
  explicit TActionLink(TObject* AClient) : TBasicActionLink(AClient) {}

  TCustomAction* CustomAction() const;

  virtual bool IsCaptionLinked() const { return CustomAction() != nullptr; }
  virtual bool IsCheckedLinked() const { return CustomAction() != nullptr; }
  virtual bool IsEnabledLinked() const { return CustomAction() != nullptr; }
  virtual bool IsHintLinked() const { return CustomAction() != nullptr; }
  virtual bool IsVisibleLinked() const { return CustomAction() != nullptr; }
  virtual bool IsImageIndexLinked() const { return CustomAction() != nullptr; }
  virtual bool IsShortCutLinked() const { return CustomAction() != nullptr; }
  virtual bool IsHelpContextLinked() const { return CustomAction() != nullptr; }
  virtual bool IsGroupIndexLinked() const { return CustomAction() != nullptr; }
  virtual bool IsAutoCheckLinked() const { return CustomAction() != nullptr; }

  virtual void SetCaption(const UnicodeString&) {}
  virtual void SetChecked(bool) {}
  virtual void SetEnabled(bool) {}
  virtual void SetHint(const UnicodeString&) {}
  virtual void SetVisible(bool) {}
  virtual void SetImageIndex(int) {}
  virtual void SetShortCut(TShortCut) {}
  virtual void SetHelpContext(int) {}
  virtual void SetGroupIndex(int) {}
  virtual void SetAutoCheck(bool) {}
};

}  // namespace vcl
