/*
 * Turns a schema's XML into a map from property key to name and type. ReadPropertySchema lets
 * FileText bring the file to UTF-8, parses that text in place with rapidxml, goes down from the
 * root to the list and adds an entry for each propertyDescription. Malformed input throws at
 * whatever step meets it, so a caller gets a whole map or none. Nothing is kept between calls.
 */
#include "PropertySchemaFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "standin/text.h"
#include "win/objbase.h"

namespace win::propsys {
namespace {

struct TypeName {
  const char* name;
  VARTYPE type;
};

// Names are compared exactly, case included. "Buffer" and "Blob" share VT_BLOB, so a type cannot
// be turned back into one name.
constexpr TypeName kTypes[] = {
    {"Any", VT_EMPTY},  {"String", VT_LPWSTR}, {"Boolean", VT_BOOL}, {"Byte", VT_UI1},
    {"Int16", VT_I2},   {"UInt16", VT_UI2},    {"Int32", VT_I4},     {"UInt32", VT_UI4},
    {"Int64", VT_I8},   {"UInt64", VT_UI8},    {"Double", VT_R8},    {"DateTime", VT_FILETIME},
    {"Guid", VT_CLSID}, {"Buffer", VT_BLOB},   {"Blob", VT_BLOB},    {"Stream", VT_STREAM},
};

std::string FileText(const std::filesystem::path& file)
{
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot open the schema file");
  // The extra parentheses round the first argument keep this from being read as the declaration of
  // a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // FF FE marks UTF-16, low byte first, and the units are copied in the host's byte order. The
  // division drops an odd last byte: 9 bytes give (9 - 2) / 2 = 3 units. A file without this mark
  // is taken as UTF-8.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    std::u16string wide((bytes.size() - 2) / 2, u'\0');
    std::memcpy(wide.data(), bytes.data() + 2, wide.size() * 2);
    return Utf16ToUtf8(wide);
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    bytes.erase(0, 3);
  return bytes;
}

std::string Attribute(rapidxml::xml_node<>* node, const char* name)
{
  // Length 0 lets rapidxml measure the name, and false makes the match ignore case, unlike that of
  // elements. A missing attribute and an empty one both give an empty string.
  rapidxml::xml_attribute<>* a = node->first_attribute(name, 0, false);
  return a ? std::string(a->value(), a->value_size()) : std::string();
}

// Elements are matched by local name, whatever prefix the file binds the
// schema's namespace to.
bool IsNamed(rapidxml::xml_node<>* node, const char* local)
{
  std::string name(node->name(), node->name_size());
  const size_t colon = name.find(':');
  if (colon != std::string::npos)
    name.erase(0, colon + 1);
  return name == local;
}

rapidxml::xml_node<>* Child(rapidxml::xml_node<>* node, const char* local)
{
  // Looks at direct children only and takes the first match in document order.
  for (auto* c = node->first_node(); c; c = c->next_sibling())
    if (c->type() == rapidxml::node_element && IsNamed(c, local))
      return c;
  return nullptr;
}

PROPERTYKEY ParseKey(const std::string& formatId, const std::string& propId)
{
  PROPERTYKEY key{};
  const std::u16string wide = Utf8ToUtf16(formatId);
  if (FAILED(IIDFromString(reinterpret_cast<LPCOLESTR>(wide.c_str()), &key.fmtid)))
    throw std::runtime_error("formatID \"" + formatId + "\" is no identifier");
  char* end = nullptr;
  const unsigned long pid = std::strtoul(propId.c_str(), &end, 10);
  // The empty text needs its own test, as strtoul stops at once on its NUL and would pass it as 0.
  // "12x" fails because parsing stops at the x. The range test matters where unsigned long has 64
  // bits: 4294967296 would otherwise become 0.
  if (propId.empty() || *end != '\0' || pid > 0xFFFFFFFFul)
    throw std::runtime_error("propID \"" + propId + "\" is no number");
  key.pid = static_cast<DWORD>(pid);
  return key;
}

}  // namespace

bool PropertyKeyLess::operator()(const PROPERTYKEY& a, const PROPERTYKEY& b) const
{
  // Compares the identifier's bytes as they lie in memory. The order means nothing beyond being
  // consistent, which is what the map needs.
  const int c = std::memcmp(&a.fmtid, &b.fmtid, sizeof(GUID));
  return c != 0 ? c < 0 : a.pid < b.pid;
}

bool TypeFromName(const std::string& name, VARTYPE& type)
{
  for (const TypeName& t : kTypes) {
    if (name == t.name) {
      type = t.type;
      return true;
    }
  }
  return false;
}

PropertyDescriptions ReadPropertySchema(const std::filesystem::path& file)
{
  std::string text = FileText(file);
  // rapidxml needs writable, NUL-terminated text and its nodes point into it, so the buffer must
  // live as long as the document. Whatever goes into the result is copied to strings.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  rapidxml::xml_document<> doc;
  try {
    doc.parse<0>(buffer.data());
  } catch (const rapidxml::parse_error& e) {
    throw std::runtime_error(std::string("not well-formed: ") + e.what());
  }
  rapidxml::xml_node<>* schema = doc.first_node();
  while (schema && schema->type() != rapidxml::node_element)
    schema = schema->next_sibling();
  if (!schema || !IsNamed(schema, "schema"))
    throw std::runtime_error("no schema element");
  rapidxml::xml_node<>* list = Child(schema, "propertyDescriptionList");
  if (!list)
    throw std::runtime_error("no propertyDescriptionList");

  PropertyDescriptions result;
  for (auto* d = list->first_node(); d; d = d->next_sibling()) {
    if (d->type() != rapidxml::node_element || !IsNamed(d, "propertyDescription"))
      continue;
    PropertyDescription desc;
    desc.name = Attribute(d, "name");
    if (desc.name.empty())
      throw std::runtime_error("a propertyDescription without a name");
    const PROPERTYKEY key = ParseKey(Attribute(d, "formatID"), Attribute(d, "propID"));
    if (rapidxml::xml_node<>* info = Child(d, "typeInfo")) {
      const std::string type = Attribute(info, "type");
      // A missing typeInfo or an empty type leaves VT_EMPTY, the same as "Any". Only a type name
      // that is given but unknown rejects the file.
      if (!type.empty() && !TypeFromName(type, desc.type))
        throw std::runtime_error("unknown type \"" + type + "\" of " + desc.name);
    }
    // When a key is described twice, the later description replaces the earlier one.
    result[key] = desc;
  }
  return result;
}

}  // namespace win::propsys
