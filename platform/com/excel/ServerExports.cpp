// The server's exports: the class factory of "Excel.Application",
// self-registration and unloading.
#include "SpreadsheetObjects.h"
#include "win/ServerModule.h"

namespace {

// The stand-in's own class identifier.
constexpr CLSID kApplicationClsid = {0x3B9C8F2E, 0x6D41, 0x4E7A, {0x9C, 0x05, 0x2F, 0x1B, 0x8A, 0x7D, 0x6E, 0x41}};

win::com::ServerFactory g_factory([]() -> IUnknown* { return spreadsheet::NewApplication(); });

win::com::ServerModule g_server({{{kApplicationClsid, u"Spreadsheet application", u"Excel.Application.1",
                                   u"Excel.Application", u"Apartment"},
                                  &g_factory}},
                                &spreadsheet::LiveObjects);

}  // namespace

WIN_COM_SERVER_EXPORTS(g_server)
