/*
 * Parses a list of prefix declarations and a one-step descendant path, then walks the tree for
 * matching elements. ParseQueryPath swaps the query's prefix for a namespace name from the parsed
 * list, and from there on only that name and the local name are compared. The prefix used in the
 * markup may therefore differ from the one in the query. Input outside the grammar gives nullopt,
 * not a partial result.
 */
#include "QueryPath.h"

#include <cctype>

namespace msxml {

namespace {

void SkipBlanks(const std::string& text, size_t& at)
{
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    ++at;
}

bool IsNameChar(char c)
{
  // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so names with non-ASCII letters are
  // accepted whole.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The namespace name that a prefix ("" for the default) has at the element.
std::string NamespaceInScope(pugi::xml_node element, const std::string& prefix)
{
  const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  // The walk goes from the element towards the root, so the nearest declaration wins.
  for (pugi::xml_node at = element; at; at = at.parent())
    if (pugi::xml_attribute declared = at.attribute(attribute.c_str()))
      return declared.value();
  return {};
}

bool Matches(const QueryPath& path, pugi::xml_node element)
{
  std::string name = element.name();
  size_t colon = name.find(':');
  std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon);
  std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
  return local == path.LocalName && NamespaceInScope(element, prefix) == path.Uri;
}

void CollectBelow(const QueryPath& path, pugi::xml_node node, std::vector<pugi::xml_node>& found)
{
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element)
      continue;
    if (Matches(path, child))
      found.push_back(child);
    // Descends into matches too, so nested ones are found, a parent before its children.
    CollectBelow(path, child, found);
  }
}

}  // namespace

std::optional<std::map<std::string, std::string>> ParseSelectionNamespaces(const std::string& text)
{
  std::map<std::string, std::string> result;
  size_t at = 0;
  for (SkipBlanks(text, at); at < text.size(); SkipBlanks(text, at)) {
    if (text.compare(at, 6, "xmlns:") != 0)
      return std::nullopt;
    at += 6;
    size_t nameStart = at;
    while (at < text.size() && IsNameChar(text[at]))
      ++at;
    std::string prefix = text.substr(nameStart, at - nameStart);
    SkipBlanks(text, at);
    if (prefix.empty() || at >= text.size() || text[at] != '=')
      return std::nullopt;
    ++at;
    SkipBlanks(text, at);
    if (at >= text.size() || (text[at] != '\'' && text[at] != '"'))
      return std::nullopt;
    char quote = text[at++];
    size_t end = text.find(quote, at);
    if (end == std::string::npos)
      return std::nullopt;
    // A prefix declared twice keeps its last value.
    result[prefix] = text.substr(at, end - at);
    at = end + 1;
  }
  return result;
}

std::optional<QueryPath> ParseQueryPath(const std::string& expression,
                                        const std::map<std::string, std::string>& namespaces)
{
  QueryPath path;
  std::string rest = expression;
  if (rest.rfind(".//", 0) == 0) {
    path.FromContext = true;
    rest.erase(0, 3);
  } else if (rest.rfind("//", 0) == 0) {
    rest.erase(0, 2);
  } else {
    return std::nullopt;
  }
  size_t colon = rest.find(':');
  std::string prefix = colon == std::string::npos ? "" : rest.substr(0, colon);
  path.LocalName = colon == std::string::npos ? rest : rest.substr(colon + 1);
  if (path.LocalName.empty())
    return std::nullopt;
  // This also refuses longer paths: "//a/b" leaves "a/b", and the slash is no name character.
  for (char c : prefix + path.LocalName)
    if (!IsNameChar(c))
      return std::nullopt;
  // Without a prefix Uri stays empty, so only elements in no namespace match.
  if (colon != std::string::npos) {
    auto declared = namespaces.find(prefix);
    if (prefix.empty() || declared == namespaces.end())
      return std::nullopt;
    path.Uri = declared->second;
  }
  return path;
}

std::vector<pugi::xml_node> SelectElements(const QueryPath& path, pugi::xml_node context)
{
  std::vector<pugi::xml_node> found;
  // The context itself is not tested, only what lies below it.
  pugi::xml_node from = path.FromContext ? context : context.root();
  CollectBelow(path, from, found);
  return found;
}

}  // namespace msxml
