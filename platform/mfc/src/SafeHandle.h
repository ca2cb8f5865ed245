// The handle of a class-library object pointer that may be null (an image
// list, a font), without calling a member through a null pointer.
#pragma once

template <typename T>
auto SafeHandleOf(const T* object) -> decltype(object->GetSafeHandle())
{
  return object != nullptr ? object->GetSafeHandle() : nullptr;
}
