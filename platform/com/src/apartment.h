// What activation asks of the apartments, and what they ask of it.
#pragma once

namespace win::com::detail {

// The calling thread may create objects: it is in an apartment, or some
// thread of the process is in the multithreaded one.
bool InApartment();

// Frees every loaded server library (the last apartment of the process
// ended).
void FreeAllServers();

}  // namespace win::com::detail
