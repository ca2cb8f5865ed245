// The catalog's EmbeddedFiles name tree.
#pragma once

#include <podofo/podofo.h>

namespace rengine::impl {

// Adds key -> value to the tree's root node, keeping the keys sorted; a key
// that is already there gets its new entry after the old ones.
void InsertEmbeddedFile(PoDoFo::PdfMemDocument& document, const PoDoFo::PdfString& key,
                        const PoDoFo::PdfReference& value);

// Removes every entry whose value refers to value, in every node.
void RemoveEmbeddedFileEntries(PoDoFo::PdfMemDocument& document, const PoDoFo::PdfReference& value);

}  // namespace rengine::impl
