/*
 * Edits the name tree under the catalog's Names and EmbeddedFiles entries. Insertion works on the
 * root node alone and creates the dictionaries on the way when they are missing. Removal walks the
 * whole tree through Kids, drops the matching pairs and brings the limits of the changed nodes up
 * to date. References are resolved at each step, because entries may be direct or indirect.
 */
#include "EmbeddedFilesTree.h"

#include <set>

#include "PodofoSupport.h"

namespace rengine::impl {

using namespace PoDoFo;

namespace {

// Deeper trees than this are taken as damaged (or looping) and left alone.
constexpr int MaxTreeDepth = 32;

PdfObject* Resolve(PdfMemDocument& document, PdfObject* object)
{
  if (object && object->IsReference())
    return document.GetObjects().GetObject(object->GetReference());
  return object;
}

// Gives nullptr when an entry on the way has the wrong type, even with create set: a missing entry
// is filled in, a wrong one is not replaced.
PdfObject* EmbeddedFilesRoot(PdfMemDocument& document, bool create)
{
  PdfObject* catalog = document.GetCatalog();
  if (!catalog || !catalog->IsDictionary())
    return nullptr;
  PdfObject* names = Resolve(document, catalog->GetDictionary().GetKey("Names"));
  if (!names && create) {
    names = document.GetObjects().CreateObject(PdfDictionary());
    catalog->GetDictionary().AddKey("Names", names->Reference());
  }
  if (!names || !names->IsDictionary())
    return nullptr;
  PdfObject* root = Resolve(document, names->GetDictionary().GetKey("EmbeddedFiles"));
  if (!root && create) {
    root = document.GetObjects().CreateObject(PdfDictionary());
    names->GetDictionary().AddKey("EmbeddedFiles", root->Reference());
  }
  return root && root->IsDictionary() ? root : nullptr;
}

bool IsText(const PdfObject& object) { return object.IsString() || object.IsHexString(); }

void RemoveFromNode(PdfMemDocument& document, PdfObject* node, const PdfReference& value, int depth,
                    std::set<PdfReference>& visited)
{
  if (!node || !node->IsDictionary() || depth > MaxTreeDepth)
    return;
  // An indirect node is handled once, which ends loops in Kids. Direct nodes have no reference to
  // remember, so the depth limit alone bounds them.
  if (node->Reference().IsIndirect() && !visited.insert(node->Reference()).second)
    return;
  PdfDictionary& dict = node->GetDictionary();
  if (PdfObject* names = Resolve(document, dict.GetKey("Names")); names && names->IsArray()) {
    PdfArray& array = names->GetArray();
    bool changed = false;
    // The array alternates keys and values. After an erase the next pair has moved to i, so i
    // stays: removing 5 0 R from [a 5 0 R b 7 0 R] leaves b at index 0, to be looked at next. An
    // odd last element is never taken for a pair.
    for (size_t i = 0; i + 1 < array.size();) {
      if (array[i + 1].IsReference() && array[i + 1].GetReference() == value) {
        array.erase(array.begin() + static_cast<std::ptrdiff_t>(i), array.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        changed = true;
      } else {
        i += 2;
      }
    }
    // A leaf's limits follow its remaining keys.
    if (changed && dict.HasKey("Limits")) {
      // The keys are sorted, so the first one and the one before the last value are the bounds: [b
      // 7 0 R c 9 0 R] gets the limits [b c]. An emptied node has no bounds to state and loses the
      // entry.
      if (array.size() >= 2 && IsText(array[0]) && IsText(array[array.size() - 2])) {
        PdfArray limits;
        limits.push_back(array[0]);
        limits.push_back(array[array.size() - 2]);
        dict.AddKey("Limits", limits);
      } else if (array.empty()) {
        dict.RemoveKey("Limits");
      }
    }
  }
  if (PdfObject* kids = Resolve(document, dict.GetKey("Kids")); kids && kids->IsArray()) {
    PdfArray& array = kids->GetArray();
    for (size_t i = 0; i < array.size(); ++i)
      RemoveFromNode(document, Resolve(document, &array[i]), value, depth + 1, visited);
  }
}

}  // namespace

void InsertEmbeddedFile(PdfMemDocument& document, const PdfString& key, const PdfReference& value)
{
  PdfObject* root = EmbeddedFilesRoot(document, true);
  if (!root)
    PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidDataType, "EmbeddedFiles is no dictionary");
  PdfDictionary& dict = root->GetDictionary();
  if (!dict.HasKey("Names"))
    dict.AddKey("Names", PdfArray());
  PdfObject* names = Resolve(document, dict.GetKey("Names"));
  if (!names || !names->IsArray())
    PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidDataType, "EmbeddedFiles names are no array");
  PdfArray& array = names->GetArray();
  size_t at = 0;
  // Stops at the first key greater than the new one: for b among a and c that is index 2. An equal
  // key is not greater and is passed, as is an entry whose key is no text.
  while (at + 1 < array.size() && !(IsText(array[at]) && PdfTextLess(key, array[at].GetString())))
    at += 2;
  if (at > array.size())
    at = array.size();
  // The key goes in first and the value right behind it, which keeps the pairs aligned.
  array.insert(array.begin() + static_cast<std::ptrdiff_t>(at), PdfObject(key));
  array.insert(array.begin() + static_cast<std::ptrdiff_t>(at) + 1, PdfObject(value));
}

void RemoveEmbeddedFileEntries(PdfMemDocument& document, const PdfReference& value)
{
  // One set serves the whole walk, so a node reached through two parents is not visited again.
  // Without a tree the root is nullptr and the walk returns at once.
  std::set<PdfReference> visited;
  RemoveFromNode(document, EmbeddedFilesRoot(document, false), value, 0, visited);
}

}  // namespace rengine::impl
