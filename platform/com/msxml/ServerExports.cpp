// The server's exports: the class factory of the DOM document,
// self-registration and unloading.
#include "DomObjects.h"
#include "win/ServerModule.h"

namespace {

win::com::ServerFactory g_factory([]() -> IUnknown* { return msxml::NewDocument(); });

win::com::ServerModule g_server(
    {{{CLSID_DOMDocument60, u"XML DOM Document 6.0", u"Msxml2.DOMDocument.6.0", nullptr, u"Both"}, &g_factory}},
    &msxml::LiveObjects);

}  // namespace

WIN_COM_SERVER_EXPORTS(g_server)
