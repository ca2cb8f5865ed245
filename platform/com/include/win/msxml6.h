// The XML DOM of the in-process server msxml6 (class DOMDocument60): the
// document, node, element and node-list interfaces in their slot order.
// Interfaces the stand-in never hands out are only declared.
#pragma once

#include "win/oleauto.h"
#include "win/unknwn.h"

// Gives callers the abstract interfaces for reading, querying, building and saving an XML tree,
// plus the identifiers needed to create a document and query for them. A caller creates
// CLSID_DOMDocument60, asks for IXMLDOMDocument2 or a base of it, loads text, then reaches nodes
// through documentElement, queries or sibling links. Nodes come back as IXMLDOMNode; element calls
// need a QueryInterface to IXMLDOMElement, which Ptr::As does through the Uuid specialisations
// made here. Method order is the binary contract between caller and server, so inserting or moving
// a method breaks callers already built.
struct IXMLDOMNode;
struct IXMLDOMNodeList;
// Incomplete type: its pointers can pass through signatures, but calling a method, converting to
// IXMLDOMNode* or instantiating Ptr's release needs a full definition first.
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMDocumentType;
struct IXMLDOMImplementation;
struct IXMLDOMElement;
struct IXMLDOMDocumentFragment;
struct IXMLDOMText;
struct IXMLDOMComment;
struct IXMLDOMCDATASection;
struct IXMLDOMProcessingInstruction;
struct IXMLDOMAttribute;
struct IXMLDOMEntityReference;
struct IXMLDOMParseError;
struct IXMLDOMSchemaCollection;

// The values 1 to 12 are the DOM standard's nodeType numbers and cross the interface as plain
// integers, so they must not be renumbered.
typedef enum tagDOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12
} DOMNodeType;

// IDispatch fills slots 0 to 6 (three from IUnknown, four of its own), so get_nodeName is slot 7
// and the 36 methods here end at slot 42. Derived interfaces continue at slot 43; one method added
// here would shift all of theirs.
struct IXMLDOMNode : IDispatch {
  // The returned BSTR belongs to the caller, who frees it with SysFreeString; the same holds for
  // the other BSTR results.
  virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) = 0;
  // The list is live: it follows later changes to the children. Removing item 0 makes the old item
  // 1 the new item 0, so a removing loop with a rising index skips nodes; count down, or keep
  // taking item 0.
  virtual HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** node) = 0;
  // Walk siblings with a second Ptr: Out() releases the held node before the call is made, so
  // node->get_nextSibling(node.Out()) could run on an object already destroyed.
  virtual HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  // The reference node travels inside a VARIANT as an interface pointer; a null reference puts the
  // child at the end.
  virtual HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode* child, VARIANT ref, IXMLDOMNode** out) = 0;
  // The new node comes first and the one it replaces second; both have the same type, so the
  // compiler does not notice a swap.
  virtual HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode* child, IXMLDOMNode* old, IXMLDOMNode** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
  // VARIANT_TRUE is -1, not 1: compare with VARIANT_FALSE rather than with TRUE.
  virtual HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) = 0;
  virtual HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* text) = 0;
  // Replaces the node's content with one text, so child elements of an element are lost.
  virtual HRESULT STDMETHODCALLTYPE put_text(BSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL* specified) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_definition(IXMLDOMNode** definition) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_dataType(VARIANT* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_dataType(BSTR type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) = 0;
  virtual HRESULT STDMETHODCALLTYPE transformNode(IXMLDOMNode* stylesheet, BSTR* out) = 0;
  // In XPath an unprefixed name means no namespace. With xmlns="urn:a" on the root, "/root"
  // matches nothing; bind a prefix through setProperty and ask for "/p:root".
  virtual HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList** list) = 0;
  // No match is S_FALSE with a null node, which SUCCEEDED lets through; test the pointer too.
  virtual HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL* parsed) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT out) = 0;
};
// The identifiers of this family differ only in the low byte of Data1 (80 node, 81 document, 82
// list, 86 element, 95 document2). A mistyped byte could ask for a different interface and then
// call through the wrong table.
WIN_COM_UUID(IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)

struct IXMLDOMNodeList : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_item(long index, IXMLDOMNode** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_length(long* length) = 0;
  // Moves a cursor kept in the list, which starts before the first item and gives null past the
  // last. Two loops sharing one list disturb each other; get_item takes an index and leaves the
  // cursor alone.
  virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) = 0;
  virtual HRESULT STDMETHODCALLTYPE reset() = 0;
  // The enumerator comes as IUnknown; query it for IEnumVARIANT to iterate.
  virtual HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** enumerator) = 0;
};
WIN_COM_UUID(IXMLDOMNodeList, 0x2933BF82, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)

struct IXMLDOMElement : IXMLDOMNode {
  // Slot 43, which in IXMLDOMDocument is get_doctype: the two interfaces are siblings, so go from
  // one to the other by QueryInterface and never by a cast.
  virtual HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) = 0;
  // A missing attribute is S_FALSE with a VT_NULL value, so check the variant's type before
  // reading its string. The caller clears the variant.
  virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) = 0;
  virtual HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) = 0;
  virtual HRESULT STDMETHODCALLTYPE removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) = 0;
  virtual HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;
  virtual HRESULT STDMETHODCALLTYPE normalize() = 0;
};
WIN_COM_UUID(IXMLDOMElement, 0x2933BF86, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)

struct IXMLDOMDocument : IXMLDOMNode {
  virtual HRESULT STDMETHODCALLTYPE get_doctype(IXMLDOMDocumentType** type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_implementation(IXMLDOMImplementation** implementation) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement* element) = 0;
  // The new element belongs to the document but has no place in the tree until appendChild or
  // insertBefore puts it there.
  virtual HRESULT STDMETHODCALLTYPE createElement(BSTR name, IXMLDOMElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment** fragment) = 0;
  virtual HRESULT STDMETHODCALLTYPE createTextNode(BSTR data, IXMLDOMText** text) = 0;
  virtual HRESULT STDMETHODCALLTYPE createComment(BSTR data, IXMLDOMComment** comment) = 0;
  virtual HRESULT STDMETHODCALLTYPE createCDATASection(BSTR data, IXMLDOMCDATASection** section) = 0;
  virtual HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR target, BSTR data,
                                                                IXMLDOMProcessingInstruction** pi) = 0;
  virtual HRESULT STDMETHODCALLTYPE createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
  virtual HRESULT STDMETHODCALLTYPE createEntityReference(BSTR name, IXMLDOMEntityReference** reference) = 0;
  virtual HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;
  virtual HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR uri, IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE nodeFromID(BSTR id, IXMLDOMNode** node) = 0;
  // The HRESULT alone does not tell whether the document parsed; look at ok as well, and at
  // get_parseError for the reason.
  virtual HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* ok) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_readyState(long* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_url(BSTR* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) = 0;
  // Set to VARIANT_FALSE before load when the tree is read straight afterwards; an asynchronous
  // load may return before parsing has finished.
  virtual HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT STDMETHODCALLTYPE abort() = 0;
  // Takes the XML text itself, where load takes a source such as a path. Malformed text gives
  // S_FALSE and VARIANT_FALSE in ok, so SUCCEEDED is not enough.
  virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* ok) = 0;
  virtual HRESULT STDMETHODCALLTYPE save(VARIANT destination) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* validate) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL validate) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* resolve) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL resolve) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ontransformnode(VARIANT handler) = 0;
};
WIN_COM_UUID(IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)

struct IXMLDOMDocument2 : IXMLDOMDocument {
  // Slot 76: the 33 methods of IXMLDOMDocument take slots 43 to 75.
  virtual HRESULT STDMETHODCALLTYPE get_namespaces(IXMLDOMSchemaCollection** namespaces) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_schemas(VARIANT* schemas) = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_schemas(VARIANT schemas) = 0;
  virtual HRESULT STDMETHODCALLTYPE validate(IXMLDOMParseError** error) = 0;
  // "SelectionNamespaces" binds the prefixes that selectNodes and selectSingleNode understand, for
  // example "xmlns:p='urn:a'"; set it before the query.
  virtual HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) = 0;
};
WIN_COM_UUID(IXMLDOMDocument2, 0x2933BF95, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)

inline constexpr IID IID_IXMLDOMNode = __uuidof(IXMLDOMNode);
// Being inline, these constants are one object across all sources that include the header, so no
// separate library of identifiers has to be linked.
inline constexpr IID IID_IXMLDOMNodeList = __uuidof(IXMLDOMNodeList);
inline constexpr IID IID_IXMLDOMElement = __uuidof(IXMLDOMElement);
inline constexpr IID IID_IXMLDOMDocument = __uuidof(IXMLDOMDocument);
inline constexpr IID IID_IXMLDOMDocument2 = __uuidof(IXMLDOMDocument2);

// The document class of the server, as the cloud client creates it.
inline constexpr CLSID CLSID_DOMDocument60 = {
    0x88D96A06, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
