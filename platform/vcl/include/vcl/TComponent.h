// Components: objects with an owner, a name and a tag. An owner frees what
// it owns (the last one added first); a freed component leaves its owner's
// list. Components that keep pointers to others ask for free notification
// and are told through Notification(x, opRemove) before x goes.
//
// Notification of a component is also passed on to every component it
// owns, so siblings hear of each other's insertion and removal.
//
// Destruction: ~TComponent runs after the derived parts are gone, so an
// owner's own Notification override is not called while its owned
// components are freed there. A derived class that must hear of them calls
// DestroyComponents() in its own destructor.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Exception.h"
#include "vcl/Set.h"
#include "vcl/TObject.h"
#include "vcl/UnicodeString.h"

namespace vcl {

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = Set<TComponentStateItem>;

class EComponentError : public Exception {
public:
  explicit EComponentError(const UnicodeString& message) : Exception(message) {}
};

class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // EListError outside 0..ComponentCount()-1.
  TComponent* Components(int Index) const;
  // The place in the owner's list (-1 without owner).
  int ComponentIndex() const;

  UnicodeString Name() const { return name_; }
  // An identifier (letter or '_', then letters, digits, '_') or empty; a
  // name another component of the same owner has (in any case) throws
  // EComponentError.
  virtual void SetName(const UnicodeString& NewName);
  intptr_t Tag = 0;

  TComponentState ComponentState() const { return state_; }

  // The owned component of that name, in any case; null when none.
  TComponent* FindComponent(const UnicodeString& AName) const;

  // Takes AComponent into this owner's list (out of its former owner's).
  void InsertComponent(TComponent* AComponent);
  // Lets it go without freeing it.
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, the last one first.
  void DestroyComponents();
  // Marks the component (and what it owns) as being destroyed.
  void Destroying();

  // AComponent and this one tell each other when one of them is freed
  // (components of the same owner already hear through their owner).
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Throws EComponentError when NewName is taken by another component owned
  // here.
  virtual void ValidateRename(TComponent* AComponent, const UnicodeString& CurName, const UnicodeString& NewName);
  void SetDesigning(bool Value);

private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  UnicodeString name_;
  TComponentState state_;
  // A component of the same owner asked to hear of this one's end.
  bool askedBySibling_ = false;
};

// True for a name a component may have: a letter or '_', then letters,
// digits and '_' (ASCII).
bool IsValidIdent(const UnicodeString& Ident);

}  // namespace vcl
