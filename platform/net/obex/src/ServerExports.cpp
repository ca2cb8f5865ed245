// The OBEX service library's exports: the class factories of the OBEX
// object, the header collection and the property bag, self-registration.
#include "net/obex/ObexObjects.h"
#include "win/ServerModule.h"

namespace {

win::com::ServerFactory g_obexFactory(&net::obex::CreateObexObject);
win::com::ServerFactory g_headersFactory(&net::obex::CreateHeaderCollectionObject);
win::com::ServerFactory g_bagFactory(&net::obex::CreatePropertyBagObject);

// The service's threads may outlive an object's last reference: the library
// stays while the process runs.
win::com::ServerModule g_server({
    {{CLSID_Obex, u"OBEX service", u"Obex.Obex.1", u"Obex.Obex", u"Both"}, &g_obexFactory},
    {{CLSID_HeaderCollection, u"OBEX header collection", u"Obex.HeaderCollection.1", u"Obex.HeaderCollection", u"Both"},
     &g_headersFactory},
    {{CLSID_PropertyBag, u"OBEX property bag", u"Obex.PropertyBag.1", u"Obex.PropertyBag", u"Both"}, &g_bagFactory},
});

}  // namespace

WIN_COM_SERVER_EXPORTS(g_server)
