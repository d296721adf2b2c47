/*
 * Parses a request body with libxml2 and answers XPath queries on it under four fixed namespace
 * prefixes, so tests match elements by namespace whatever prefixes the body used. The constructor
 * parses first and then builds the context. values() evaluates against that context, so both
 * depend on the parse succeeding, which parsed() reports.
 */
#pragma once

#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "base/owned_ptr.h"

namespace quillet::sync::fixtures {

// A request body read back with libxml2 itself, asked with XPath under fixed prefixes (d, c, cs,
// a) whatever prefixes the body chose.
class XPathBody {
 public:
  // Network access is refused and parse errors and warnings are silenced; a body that fails to
  // parse leaves document_ null, so no context is made.
  explicit XPathBody(const std::string& xml)
      : document_(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)),
        context_(document_ ? xmlXPathNewContext(document_.get()) : nullptr) {
    if (!context_) return;
    const char* spaces[][2] = {{"d", "DAV:"},
                               {"c", "urn:ietf:params:xml:ns:caldav"},
                               {"cs", "http://calendarserver.org/ns/"},
                               {"a", "http://apple.com/ns/ical/"}};
    for (const auto& space : spaces) {
      xmlXPathRegisterNs(context_.get(), x(space[0]), x(space[1]));
    }
  }

  bool parsed() const { return context_ != nullptr; }

  // The string value of each node `expression` selects.
  std::vector<std::string> values(const char* expression) const {
    std::vector<std::string> out;
    if (!context_) return out;
    OwnedPtr<xmlXPathObject, xmlXPathFreeObject> result(
        xmlXPathEvalExpression(x(expression), context_.get()));
    // An expression that fails, or that yields a non-node-set value such as a number, gives an
    // empty vector rather than an error.
    if (!result || result->nodesetval == nullptr) return out;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
      // A node with no content becomes an empty string, so the output keeps one entry per selected
      // node.
      out.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
    return out;
  }

 private:
  static const xmlChar* x(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

  // Members are destroyed in reverse order, so the context, which refers to the document, is freed
  // before the document.
  OwnedPtr<xmlDoc, xmlFreeDoc> document_;
  OwnedPtr<xmlXPathContext, xmlXPathFreeContext> context_;
};

}  // namespace quillet::sync::fixtures
