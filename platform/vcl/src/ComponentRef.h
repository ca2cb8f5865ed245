// A pointer to a component held by an object that is no component itself
// (a collection item): it turns null when the component is freed.
#pragma once

#include "vcl/TComponent.h"

namespace vcl::detail {

template <class T>
class ComponentRef : public TComponent {
public:
  ComponentRef() : TComponent(nullptr) {}
  ~ComponentRef() override { Set(nullptr); }

  T* Get() const { return target_; }
  void Set(T* Value)
  {
    if (target_ == Value)
      return;
    if (target_)
      Watched()->RemoveFreeNotification(this);
    target_ = Value;
    if (target_)
      Watched()->FreeNotification(this);
  }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override
  {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && target_ && AComponent == Watched())
      target_ = nullptr;
  }

private:
  TComponent* Watched() const { return target_; }
  T* target_ = nullptr;
};

}  // namespace vcl::detail
