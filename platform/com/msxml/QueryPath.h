// The XPath the DOM server answers: "//p:name" from the document and
// ".//p:name" below the context node, with p taken from the document's
// SelectionNamespaces and the element's namespace from the xmlns in scope.
// Anything else is refused rather than guessed at.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace msxml {

// Prefix to namespace name, as "xmlns:a='…' xmlns:d='…'" declares them;
// nullopt for a text that is not such a list.
std::optional<std::map<std::string, std::string>> ParseSelectionNamespaces(const std::string& text);

struct QueryPath {
  bool FromContext = false;  // ".//" rather than "//"
  std::string Uri;           // the element's namespace name ("" for none)
  std::string LocalName;
};

// nullopt for an expression outside the subset or an undeclared prefix.
std::optional<QueryPath> ParseQueryPath(const std::string& expression,
                                        const std::map<std::string, std::string>& namespaces);

// The matching elements in document order.
std::vector<pugi::xml_node> SelectElements(const QueryPath& path, pugi::xml_node context);

}  // namespace msxml
