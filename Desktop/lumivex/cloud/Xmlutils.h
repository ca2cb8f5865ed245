// The XML DOM for the cloud upload: documents from text, node texts by
// XPath, and documents back to the text that is sent. Texts are bytes that
// cross the DOM one character per byte (Stringutils), so UTF-8 goes in and
// comes out unchanged.
#pragma once

#include <string>

#include "win/msxml6.h"

// The document is stored in the place even when the text does not load.
bool CreateXmlDocument(IXMLDOMDocument2** document, const std::string& xml);
std::string GetNodeText(IXMLDOMNode* node);
std::string GetNodeTextByPath(IXMLDOMNode* node, const WCHAR* path);
bool SetNodeText(IXMLDOMNode* node, const std::string& text);
bool SetNodeTextByPath(IXMLDOMNode* node, const WCHAR* path, const std::string& text);
std::string GetNodeXml(IXMLDOMNode* node);
// The fixed declaration line and the document element's markup; "" for a
// document without one.
std::string GetDocumentXml(IXMLDOMDocument2* document);
