// The objects of the OBEX service (win/obex.h), each made with one
// reference; the server library obex.so hands them out by class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/obex/ObexPacket.h"
#include "win/obex.h"

namespace net::obex {

IUnknown* CreateObexObject();
IUnknown* CreateHeaderCollectionObject();
IUnknown* CreatePropertyBagObject();

// The headers a collection made here holds, in the order added; false for
// another kind of collection.
bool HeadersOf(IHeaderCollection* collection, std::vector<Header>& headers);

// "{0000xxxx-0000-1000-8000-00805f9b34fb}": lower-case, in braces.
std::u16string ServiceUuidText(const GUID& serviceClass);

}  // namespace net::obex
