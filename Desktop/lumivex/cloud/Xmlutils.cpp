/*
 * Wraps the MSXML DOM so that callers exchange std::string values instead of BSTRs. Strings and
 * selected nodes obtained here are freed before return, while the document from CreateXmlDocument
 * is the caller's to release. The functions that take a path select the first matching node and
 * pass it to their plain counterparts.
 */
#include "Xmlutils.h"

#include "Stringutils.h"
#include "win/objbase.h"

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Takes over the BSTR and frees it after copying; SysFreeString accepts null.
std::string TakeText(BSTR text)
{
  std::string result = WideToString(text);
  SysFreeString(text);
  return result;
}

}  // namespace

bool CreateXmlDocument(IXMLDOMDocument2** document, const std::string& xml)
{
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                reinterpret_cast<void**>(document));
  if (FAILED(hr))
    return false;
  (*document)->put_async(VARIANT_FALSE);
  (*document)->put_preserveWhiteSpace(VARIANT_TRUE);
  BSTR text = StringToBstr(xml);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  (*document)->loadXML(text, &loaded);
  SysFreeString(text);
  // When this is false after a failed parse, the caller still holds a document to release.
  return loaded == VARIANT_TRUE;
}

std::string GetNodeText(IXMLDOMNode* node)
{
  if (!node)
    return {};
  BSTR text = nullptr;
  node->get_text(&text);
  return TakeText(text);
}

std::string GetNodeTextByPath(IXMLDOMNode* node, const WCHAR* path)
{
  IXMLDOMNode* selected = nullptr;
  BSTR query = SysAllocString(path);
  node->selectSingleNode(query, &selected);
  SysFreeString(query);
  // Without a match, selected stays null and the result is empty, just as for a node without text.
  std::string text = GetNodeText(selected);
  if (selected)
    selected->Release();
  return text;
}

bool SetNodeText(IXMLDOMNode* node, const std::string& text)
{
  BSTR value = StringToBstr(text);
  HRESULT hr = node->put_text(value);
  SysFreeString(value);
  return SUCCEEDED(hr);
}

bool SetNodeTextByPath(IXMLDOMNode* node, const WCHAR* path, const std::string& text)
{
  IXMLDOMNode* selected = nullptr;
  BSTR query = SysAllocString(path);
  node->selectSingleNode(query, &selected);
  SysFreeString(query);
  if (!selected)
    return false;
  bool set = SetNodeText(selected, text);
  selected->Release();
  return set;
}

std::string GetNodeXml(IXMLDOMNode* node)
{
  BSTR xml = nullptr;
  node->get_xml(&xml);
  return TakeText(xml);
}

std::string GetDocumentXml(IXMLDOMDocument2* document)
{
  IXMLDOMElement* element = nullptr;
  document->get_documentElement(&element);
  if (!element)
    return {};
  // Only the root element is serialized, so a declaration or comments before it in the loaded text
  // give way to kDeclaration.
  std::string xml = kDeclaration + GetNodeXml(element);
  element->Release();
  return xml;
}
