// The system's message texts of the HRESULTs the stand-ins return.
#include <cstdio>

#include "standin/text.h"
#include "win/oleauto.h"

namespace {

// One row of the table: a code and its fixed text, which lives as long as the program.
struct Message {
  HRESULT hr;
  const char16_t* text;
};

// Searched from the top, so the first row with a code wins. E_ACCESSDENIED, E_HANDLE,
// E_OUTOFMEMORY and E_INVALIDARG have the same values as HRESULT_FROM_WIN32 of 5, 6, 14 and 87, so
// those Win32 errors find their text here without rows of their own. A %1 is part of the stored
// text and is returned unfilled.
const Message kMessages[] = {
    {S_OK, u"The operation completed successfully."},
    {E_UNEXPECTED, u"Catastrophic failure"},
    {E_NOTIMPL, u"Not implemented"},
    {E_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, u"The parameter is incorrect."},
    {E_NOINTERFACE, u"No such interface supported"},
    {E_POINTER, u"Invalid pointer"},
    {E_HANDLE, u"The handle is invalid."},
    {E_ABORT, u"Operation aborted"},
    {E_FAIL, u"Unspecified error"},
    {E_ACCESSDENIED, u"Access is denied."},
    {CLASS_E_NOAGGREGATION, u"Class does not support aggregation (or class object is remote)"},
    {CLASS_E_CLASSNOTAVAILABLE, u"ClassFactory cannot supply requested class"},
    {REGDB_E_CLASSNOTREG, u"Class not registered"},
    {CO_E_NOTINITIALIZED, u"CoInitialize has not been called."},
    {CO_E_CLASSSTRING, u"Invalid class string"},
    {CO_E_ERRORINDLL, u"Error in the DLL"},
    {RPC_E_CHANGED_MODE, u"Cannot change thread mode after it is set."},
    {RPC_E_DISCONNECTED, u"The object invoked has disconnected from its clients."},
    {DISP_E_MEMBERNOTFOUND, u"Member not found."},
    {DISP_E_PARAMNOTFOUND, u"Parameter not found."},
    {DISP_E_TYPEMISMATCH, u"Type mismatch."},
    {DISP_E_UNKNOWNNAME, u"Unknown name."},
    {DISP_E_NONAMEDARGS, u"No named arguments."},
    {DISP_E_BADVARTYPE, u"Bad variable type."},
    {DISP_E_EXCEPTION, u"Exception occurred."},
    {DISP_E_OVERFLOW, u"Out of present range."},
    {DISP_E_BADINDEX, u"Invalid index."},
    {DISP_E_BADPARAMCOUNT, u"Invalid number of parameters."},
    {DISP_E_PARAMNOTOPTIONAL, u"Parameter not optional."},
    {CONNECT_E_NOCONNECTION, u"The connection does not exist."},
    {CONNECT_E_CANNOTCONNECT, u"The sink cannot connect."},
    {STG_E_FILENOTFOUND, u"%1 could not be found."},
    {STG_E_ACCESSDENIED, u"Access Denied."},
    {HRESULT_FROM_WIN32(2), u"The system cannot find the file specified."},
    {HRESULT_FROM_WIN32(3), u"The system cannot find the path specified."},
    {HRESULT_FROM_WIN32(126), u"The specified module could not be found."},
    {HRESULT_FROM_WIN32(193), u"%1 is not a valid Win32 application."},
};

}  // namespace

namespace win::com {

// Gives a text for any code: the table's when it has a row, otherwise one built from the number.
// The result is a copy the caller owns.
std::u16string HResultMessage(HRESULT hr)
{
  for (const Message& m : kMessages)
    if (m.hr == hr)
      return m.text;
  // The longest text is 8 characters of prefix, 8 hex digits and a NUL, 17 in all.
  // HRESULT_FROM_WIN32(127), which has no row, gives "Error 0x8007007F".
  char text[32];
  std::snprintf(text, sizeof text, "Error 0x%08X", static_cast<unsigned>(hr));
  return win::Utf8ToUtf16(text);
}

}  // namespace win::com
