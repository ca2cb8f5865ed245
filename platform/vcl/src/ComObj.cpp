/*
 * Creates automation objects by class name and turns failing COM results into EOleSysError.
 */
#include "vcl/ComObj.h"

namespace vcl {

void OleCheck(HRESULT hr)
{
  if (FAILED(hr))
    throw EOleSysError(UnicodeString(win::com::HResultMessage(hr)), hr);
}

Variant CreateOleObject(const UnicodeString& className)
{
  CLSID clsid{};
  OleCheck(CLSIDFromProgID(className.c_str(), &clsid));
  IDispatch* object = nullptr;
  OleCheck(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                            reinterpret_cast<void**>(&object)));
  Variant result(object);
  // Gives up the reference from CoCreateInstance; the Variant must hold its own by now.
  object->Release();
  return result;
}

}  // namespace vcl
