/*
 * Answers a working subset of the MSXML DOM interfaces from a pugixml tree. A client normally sets
 * the document's options, calls loadXML, and then runs selectNodes or selectSingleNode, which hand
 * back NodeList and Element objects for reading or changing text and for writing markup. Document
 * creates the shared Tree; lists and nodes hold it by shared_ptr beside their pugixml handles. The
 * white space setting has to be in place before loadXML and the selection namespaces before a
 * prefixed query, because each is read at that moment. Strings cross between the UTF-16 of COM and
 * the UTF-8 of pugixml at every call.
 */
#include "DomObjects.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "QueryPath.h"
#include "standin/text.h"

namespace msxml {

namespace {

// Counted raises this in its constructor and lowers it in its destructor, so it counts objects,
// not references: a document with three references adds one.
std::atomic<long> g_live{0};

// The tree and the settings of one document, shared by its node objects.
struct Tree {
  // A pugi::xml_node is only a handle into this document and does not keep it alive. That is why
  // an object that stores such a handle must also hold the Tree.
  pugi::xml_document Document;
  // Read when loadXML builds its parse options. Changing it later has no effect on a tree that is
  // already loaded.
  bool PreserveWhiteSpace = false;
  // Maps a query prefix to its namespace name. It concerns queries alone; the prefixes declared
  // inside the loaded markup are resolved separately, from the elements.
  std::map<std::string, std::string> SelectionNamespaces;
};

// A null string becomes an empty one. The view is built from the bare pointer, so the text ends at
// the first zero unit.
std::string Narrow(const OLECHAR* text) { return text ? win::Utf16ToUtf8(std::u16string_view(text)) : std::string(); }

// The caller owns the BSTR and must free it. Empty text still yields an allocated string of length
// zero, so a null result means that the allocation failed.
HRESULT ReturnText(const std::string& utf8, BSTR* out)
{
  if (!out)
    return E_INVALIDARG;
  std::u16string wide = win::Utf8ToUtf16(utf8);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Gathers text depth first in document order. Comments and processing instructions add nothing:
// for <a>x<b>y</b><!--c-->z</a> the result is "xyz".
void AppendText(pugi::xml_node node, std::string& out)
{
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      out += child.value();
    else if (child.type() == pugi::node_element)
      AppendText(child, out);
  }
}

// What pugixml lets through: one document element, no text beside it, no
// attribute named twice.
bool AttributesUnique(pugi::xml_node element)
{
  // Each attribute is compared with those after it, so every pair is seen once. Names are compared
  // as written, prefix included: a:id and b:id count as different even if both prefixes name one
  // namespace.
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
    for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
      if (std::string_view(a.name()) == b.name())
        return false;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && !AttributesUnique(child))
      return false;
  return true;
}

// Runs after a successful parse, as a second gate in loadXML. <a/><b/> counts two elements and is
// refused, and so is a text holding nothing but a comment, which counts none.
bool WellFormed(const pugi::xml_document& document)
{
  int elements = 0;
  for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element)
      ++elements;
    else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      if (std::string_view(child.value()).find_first_not_of(" \t\r\n") != std::string_view::npos)
        return false;
  }
  // The count is tested first, so the attribute walk starts only when there is exactly one root to
  // walk.
  return elements == 1 && AttributesUnique(document.document_element());
}

// Works in a single pass and does not read its own output again, so the ampersand of a fresh
// "&lt;" is not escaped a second time. The bytes of a multi-byte UTF-8 character match no case and
// pass through unchanged.
void Escape(std::string_view text, bool attribute, std::string& out)
{
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    // WriteNode puts attribute values in double quotes, so a quote inside one would end it early.
    // In element text it is harmless: say "x" stays as it is there but becomes say &quot;x&quot;
    // in an attribute.
    case '"':
      out += attribute ? "&quot;" : "\"";
      break;
    default:
      out += c;
      break;
    }
  }
}

// Written as loaded, white space and line ends untouched; an element
// without children closes with " />", as the service's templates do.
void WriteNode(pugi::xml_node node, std::string& out)
{
  switch (node.type()) {
  case pugi::node_element: {
    out += '<';
    out += node.name();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      out += ' ';
      out += a.name();
      out += "=\"";
      Escape(a.value(), true, out);
      out += '"';
    }
    // The tree does not record how an empty element was spelled, so <a></a> and <a/> both come out
    // as <a />.
    if (!node.first_child()) {
      out += " />";
      break;
    }
    out += '>';
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      WriteNode(child, out);
    out += "</";
    out += node.name();
    out += '>';
    break;
  }
  case pugi::node_pcdata:
    Escape(node.value(), false, out);
    break;
  // CDATA content is literal in XML, so it goes out unescaped. Passing it through Escape would
  // turn a < into four visible characters for the next reader.
  case pugi::node_cdata:
    out += "<![CDATA[";
    out += node.value();
    out += "]]>";
    break;
  case pugi::node_comment:
    out += "<!--";
    out += node.value();
    out += "-->";
    break;
  case pugi::node_pi:
  case pugi::node_declaration:
    out += "<?";
    out += node.name();
    // pugixml keeps a declaration's version and encoding as attributes, but the data of other
    // processing instructions as one value string. Hence the two ways of writing what follows the
    // name.
    if (node.type() == pugi::node_declaration) {
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        Escape(a.value(), true, out);
        out += '"';
      }
    } else if (*node.value()) {
      out += ' ';
      out += node.value();
    }
    out += "?>";
    break;
  // Covers node types that loadXML does not ask pugixml to keep, such as a doctype, as well as a
  // null node. They add nothing to the output.
  default:
    break;
  }
}

std::string Markup(pugi::xml_node node)
{
  std::string out;
  // The document node has no markup of its own, so its children are written one after another with
  // no separator added between them.
  if (node.type() == pugi::node_document) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      WriteNode(child, out);
  } else {
    WriteNode(node, out);
  }
  return out;
}

// Supplies reference counting and the IDispatch stubs for the concrete classes, which add
// QueryInterface themselves. An object is born with one reference that belongs to whoever created
// it. So the methods returning a new object do not call AddRef, while QueryInterface, which hands
// out a further pointer, must.
template <class Interface>
class Counted : public Interface {
public:
  Counted() { ++g_live; }
  // Has to be virtual: Release deletes through Counted, and the derived members, among them the
  // shared Tree, must be destroyed as well.
  virtual ~Counted() { --g_live; }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override
  {
    // The new count is kept in a local because refs_ no longer exists after the delete. Taking it
    // from the atomic decrement itself also means that only one thread can see zero.
    long left = --refs_;
    if (left == 0)
      delete this;
    return static_cast<ULONG>(left);
  }
  // No type information: the client binds early.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
  {
    if (count)
      *count = 0;
    return S_OK;
  }
  // Agrees with the count of zero above: no index can be valid.
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
  {
    return E_NOTIMPL;
  }

private:
  std::atomic<long> refs_{1};
};

// Declared early because NodeList and NodeBase create nodes, while the Element class that NewNode
// builds derives from NodeBase and can only be defined after it.
IXMLDOMNode* NewNode(std::shared_ptr<Tree> tree, pugi::xml_node node);

// Holds the matches found when the query ran. The query is not repeated, so elements that would
// match later do not appear. COM wrappers are made on request, a new one for each call, even for
// the same index.
class NodeList final : public Counted<IXMLDOMNodeList> {
public:
  NodeList(std::shared_ptr<Tree> tree, std::vector<pugi::xml_node> nodes)
      : tree_(std::move(tree)), nodes_(std::move(nodes))
  {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IXMLDOMNodeList)) {
      *ppv = static_cast<IXMLDOMNodeList*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_item(long index, IXMLDOMNode** item) override
  {
    if (!item)
      return E_INVALIDARG;
    *item = nullptr;
    // Running past either end is not an error but S_FALSE with a null item. With two nodes,
    // indexes 0 and 1 succeed and 2 or -1 gives S_FALSE.
    if (index < 0 || index >= static_cast<long>(nodes_.size()))
      return S_FALSE;
    *item = NewNode(tree_, nodes_[static_cast<size_t>(index)]);
    return *item ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_length(long* length) override
  {
    if (!length)
      return E_INVALIDARG;
    *length = static_cast<long>(nodes_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) override
  {
    // get_item checks the pointer and the range. The position moves only on S_OK, so at the end it
    // stays put and further calls keep answering S_FALSE until reset, and a failed allocation does
    // not skip a node.
    HRESULT hr = get_item(next_, next);
    if (hr == S_OK)
      ++next_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE reset() override
  {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override { return E_NOTIMPL; }

private:
  std::shared_ptr<Tree> tree_;
  std::vector<pugi::xml_node> nodes_;
  long next_ = 0;
};

// The node calls the client makes; the others answer E_NOTIMPL.
template <class Interface>
class NodeBase : public Counted<Interface> {
public:
  explicit NodeBase(std::shared_ptr<Tree> tree) : tree_(std::move(tree)) {}

  // The one thing a derived class must tell the shared calls: which place in the tree they act on.
  // Document answers with the whole tree, Element with its stored handle.
  virtual pugi::xml_node Node() const = 0;

  HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override { return ReturnText(Node().name(), name); }
  HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override
  {
    if (!type)
      return E_INVALIDARG;
    switch (Node().type()) {
    case pugi::node_document:
      *type = NODE_DOCUMENT;
      break;
    case pugi::node_element:
      *type = NODE_ELEMENT;
      break;
    case pugi::node_pcdata:
      *type = NODE_TEXT;
      break;
    case pugi::node_cdata:
      *type = NODE_CDATA_SECTION;
      break;
    case pugi::node_comment:
      *type = NODE_COMMENT;
      break;
    case pugi::node_pi:
      *type = NODE_PROCESSING_INSTRUCTION;
      break;
    // A type without a case here, such as the XML declaration, reports NODE_INVALID, and the call
    // itself still succeeds.
    default:
      *type = NODE_INVALID;
      break;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode*, VARIANT, IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode*, IXMLDOMNode*, IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode*, IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode*, IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) override
  {
    if (!has)
      return E_INVALIDARG;
    *has = Node().first_child() ? VARIANT_TRUE : VARIANT_FALSE;
    // VARIANT_TRUE is -1 and VARIANT_FALSE is 0, so the flag can be tested directly. The return
    // code repeats the answer: S_FALSE means no children, not a failure.
    return *has ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL, IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override
  {
    pugi::xml_node node = Node();
    std::string out;
    // Text and CDATA nodes carry their text as their own value and have no children, so AppendText
    // would find nothing in them.
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
      out = node.value();
    else
      AppendText(node, out);
    return ReturnText(out, text);
  }
  // The element's children all give way to one text node.
  HRESULT STDMETHODCALLTYPE put_text(BSTR text) override
  {
    pugi::xml_node node = Node();
    if (node.type() != pugi::node_element)
      return E_FAIL;
    // remove_child destroys the node, so the loop asks for the first child afresh each time
    // instead of stepping on from a removed one.
    while (pugi::xml_node child = node.first_child())
      node.remove_child(child);
    std::string value = Narrow(text);
    // Null or empty text adds no node at all. An empty text node would count as a child, and the
    // element would be written as <a></a> instead of <a />. On a null node set_value returns
    // false, so this one test covers both a failed append and a failed copy of the text.
    if (!value.empty() && !node.append_child(pugi::node_pcdata).set_value(value.c_str()))
      return E_OUTOFMEMORY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_definition(IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_dataType(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_dataType(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override { return ReturnText(Markup(Node()), xml); }
  HRESULT STDMETHODCALLTYPE transformNode(IXMLDOMNode*, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList** list) override
  {
    if (!list)
      return E_INVALIDARG;
    *list = nullptr;
    // Parsing and searching are separate steps: an expression that ParseQueryPath refuses gives
    // E_FAIL before the tree is touched. A valid query without matches is a success and returns an
    // empty list, unlike selectSingleNode, which reports S_FALSE.
    auto path = ParseQueryPath(Narrow(query), tree_->SelectionNamespaces);
    if (!path)
      return E_FAIL;
    *list = new (std::nothrow) NodeList(tree_, SelectElements(*path, Node()));
    return *list ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** node) override
  {
    if (!node)
      return E_INVALIDARG;
    *node = nullptr;
    auto path = ParseQueryPath(Narrow(query), tree_->SelectionNamespaces);
    if (!path)
      return E_FAIL;
    // The search collects all matches and the first is taken, which is the earliest in document
    // order. The cost is therefore that of selectNodes.
    std::vector<pugi::xml_node> found = SelectElements(*path, Node());
    if (found.empty())
      return S_FALSE;
    *node = NewNode(tree_, found.front());
    return *node ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_prefix(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_baseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE transformNodeToObject(IXMLDOMNode*, VARIANT) override { return E_NOTIMPL; }

protected:
  std::shared_ptr<Tree> tree_;
};

class Element final : public NodeBase<IXMLDOMElement> {
public:
  Element(std::shared_ptr<Tree> tree, pugi::xml_node node) : NodeBase(std::move(tree)), node_(node) {}
  pugi::xml_node Node() const override { return node_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    // NewNode wraps whatever node it is given in this class, so the C++ type alone does not prove
    // that the node is an element. IXMLDOMElement is granted only when the tree says so;
    // IXMLDOMNode is available either way.
    bool element = node_.type() == pugi::node_element;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IXMLDOMNode) ||
        (element && IsEqualIID(riid, IID_IXMLDOMElement))) {
      *ppv = static_cast<IXMLDOMElement*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) override { return ReturnText(node_.name(), name); }
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE setAttribute(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE removeAttribute(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR, IXMLDOMAttribute**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute*, IXMLDOMAttribute**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE removeAttributeNode(IXMLDOMAttribute*, IXMLDOMAttribute**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR, IXMLDOMNodeList**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE normalize() override { return E_NOTIMPL; }

private:
  pugi::xml_node node_;
};

// Returns null when memory runs out, which the callers turn into E_OUTOFMEMORY. The caller owns
// the one reference that the new object starts with.
IXMLDOMNode* NewNode(std::shared_ptr<Tree> tree, pugi::xml_node node)
{
  return new (std::nothrow) Element(std::move(tree), node);
}

class Document final : public NodeBase<IXMLDOMDocument2> {
public:
  Document() : NodeBase(std::make_shared<Tree>()) {}
  // xml_document derives from xml_node, so this copies just the handle and not the tree.
  pugi::xml_node Node() const override { return tree_->Document; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    // The document interfaces extend one another in a single chain down to IUnknown, so one
    // pointer serves all five requests.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IXMLDOMNode) ||
        IsEqualIID(riid, IID_IXMLDOMDocument) || IsEqualIID(riid, IID_IXMLDOMDocument2)) {
      *ppv = static_cast<IXMLDOMDocument2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE get_doctype(IXMLDOMDocumentType**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_implementation(IXMLDOMImplementation**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) override
  {
    if (!element)
      return E_INVALIDARG;
    *element = nullptr;
    pugi::xml_node root = tree_->Document.document_element();
    // There is no root before the first load or after a failed one. That is reported as S_FALSE
    // with a null element.
    if (!root)
      return S_FALSE;
    *element = new (std::nothrow) Element(tree_, root);
    return *element ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE createElement(BSTR, IXMLDOMElement**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE createTextNode(BSTR, IXMLDOMText**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE createComment(BSTR, IXMLDOMComment**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE createCDATASection(BSTR, IXMLDOMCDATASection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR, BSTR, IXMLDOMProcessingInstruction**) override
  {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE createAttribute(BSTR, IXMLDOMAttribute**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE createEntityReference(BSTR, IXMLDOMEntityReference**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR, IXMLDOMNodeList**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE createNode(VARIANT, BSTR, BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE nodeFromID(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE load(VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_readyState(long* state) override
  {
    if (!state)
      return E_INVALIDARG;
    *state = 4;  // completed: loading is always synchronous here
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_url(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) override
  {
    if (!async)
      return E_INVALIDARG;
    *async = async_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) override
  {
    async_ = async;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE abort() override { return S_OK; }
  // A text that is not well-formed, or has no document element, leaves the
  // document empty. Line ends are kept as they stand so that a loaded
  // template is written back byte for byte.
  HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* ok) override
  {
    std::string text = Narrow(xml);
    // parse_eol would turn CR LF into LF, so it is masked out. Declarations, comments and
    // processing instructions are not part of parse_default and would be dropped without the added
    // flags, and so be missing from get_xml.
    unsigned options =
        (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;
    // Without this flag pugixml drops text made only of white space, so the indentation between
    // tags is lost: <a> <b/> </a> is written back as <a><b /></a>.
    if (tree_->PreserveWhiteSpace)
      options |= pugi::parse_ws_pcdata;
    // load_buffer discards the previous tree and parses its own copy, so text may go out of scope
    // afterwards. The encoding is given outright because Narrow has produced UTF-8, whatever
    // encoding the declaration in the markup names.
    pugi::xml_parse_result result = tree_->Document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    bool loaded = result && WellFormed(tree_->Document);
    // pugixml keeps the part it parsed before an error, and a tree refused by WellFormed is
    // complete. The reset clears both cases.
    if (!loaded)
      tree_->Document.reset();
    // The flag is optional. A caller that passes null can still tell the outcome from S_OK or
    // S_FALSE.
    if (ok)
      *ok = loaded ? VARIANT_TRUE : VARIANT_FALSE;
    return loaded ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE save(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) override
  {
    if (!preserve)
      return E_INVALIDARG;
    *preserve = tree_->PreserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) override
  {
    tree_->PreserveWhiteSpace = preserve != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ontransformnode(VARIANT) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE get_namespaces(IXMLDOMSchemaCollection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_schemas(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE putref_schemas(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE validate(IXMLDOMParseError**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override
  {
    std::string property = Narrow(name);
    // bstrVal shares a union with the other value types, so the type must be checked before it is
    // read.
    if (value.vt != VT_BSTR)
      return E_INVALIDARG;
    std::string text = Narrow(value.bstrVal);
    // Nothing is stored, since queries are parsed in just one language. Asking for "XPath"
    // confirms that; a different language is refused with E_FAIL.
    if (property == "SelectionLanguage")
      return text == "XPath" ? S_OK : E_FAIL;
    if (property != "SelectionNamespaces")
      return E_INVALIDARG;
    // The list is parsed in full before the old map is touched, so a malformed one leaves the
    // earlier prefixes working. A good one replaces them all: after xmlns:a='u' and then
    // xmlns:b='v', the prefix a is unknown.
    auto namespaces = ParseSelectionNamespaces(text);
    if (!namespaces)
      return E_FAIL;
    tree_->SelectionNamespaces = std::move(*namespaces);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }

private:
  // Kept so that get_async returns what put_async stored. loadXML does not look at it and has
  // finished by the time it returns.
  VARIANT_BOOL async_ = VARIANT_TRUE;
};

}  // namespace

// The caller receives the object's first reference. The result is null when the object cannot be
// allocated.
IUnknown* NewDocument() { return static_cast<IXMLDOMDocument2*>(new (std::nothrow) Document()); }

long LiveObjects() { return g_live; }

}  // namespace msxml
