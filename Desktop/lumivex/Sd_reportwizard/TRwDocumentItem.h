// One open trace window as the report wizard lists it: its caption and its
// trace list, which the wizard only borrows.
#pragma once

#include <vector>

#include "vcl/AnsiString.h"

class TRefList;

struct TRwDocumentItem {
  vcl::AnsiString Caption;
  TRefList* RefList = nullptr;
};

using TRwDocumentList = std::vector<TRwDocumentItem>;
