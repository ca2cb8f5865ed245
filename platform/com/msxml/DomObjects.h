// The document, element and node-list objects of the DOM server, over one
// pugixml tree that the document owns and every node object keeps alive.
#pragma once

#include "win/msxml6.h"

namespace msxml {

IUnknown* NewDocument();
long LiveObjects();

}  // namespace msxml
