/*
 * Hands the owning stream to the base back-end, nothing more.
 */
#include "sor/VirtualSorFileBackend.h"

VirtualSorFileBackend::VirtualSorFileBackend(TSorFile& owner) : SorFileBackend(owner) {}
