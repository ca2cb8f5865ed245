// The imaging library's exports: the class factory of ImagingFactory,
// self-registration and unloading.
#include "win/ServerModule.h"
#include "win/imaging.h"

namespace {

win::com::ServerFactory g_factory([]() -> IUnknown* { return CreateImagingFactoryObject(); });

// The objects hold no module lock: the library stays while the process runs.
win::com::ServerModule g_server(
    {{{CLSID_ImagingFactory, u"Imaging factory", u"ImagingFactory.1", u"ImagingFactory", u"Both"}, &g_factory}});

}  // namespace

WIN_COM_SERVER_EXPORTS(g_server)
