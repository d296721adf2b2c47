/*
 * Parses XML from a server with libxml2 under limits, and gives helpers for reading the resulting
 * tree. parse_server_xml refuses empty or oversized input, then builds a memory parser and
 * replaces entries in its SAX handler table. Document type and entity declarations stop the parse,
 * element starts count nesting before they reach libxml2's own tree builders, and only the first
 * error is kept, shortened. The callbacks find the per-parse ParseState through the context's
 * _private pointer, which has to be set before xmlParseDocument runs.
 */
#include "sync/safe_xml.h"

#include <climits>
#include <cstring>
#include <mutex>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include "sync/dav_limits.h"

namespace quillet::sync {
namespace {

using ParserContext = OwnedPtr<xmlParserCtxt, xmlFreeParserCtxt>;

// What one parse learned, reached from libxml2's callbacks through the context's _private.
struct ParseState {
  // Raised in on_element_start and lowered in on_element_end.
  int depth = 0;
  std::string refusal;      // set by our own checks; the parse was stopped
  std::string first_error;  // libxml2's first error, shortened
};

constexpr std::size_t kMaxReasonBytes = 160;

ParseState& state_of(void* context) {
  return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void refuse(void* context, const char* reason) {
  ParseState& state = state_of(context);
  // Only the first reason is kept, but every call stops the parser.
  if (state.refusal.empty()) state.refusal = reason;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

// A server's bytes can end up in libxml2's message (an element's name): keep it short and
// printable.
std::string shorten(const char* message) {
  std::string text;
  // Stops at 160 bytes; a null message gives an empty string.
  for (const char* c = message; c != nullptr && *c != '\0' && text.size() < kMaxReasonBytes; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte == '\n' || byte == '\r' || byte == '\t') {
      text += ' ';
    } else {
      // Control bytes and every byte outside printable ASCII become '?', so UTF-8 letters show as
      // '?'.
      text += (byte < 0x20 || byte >= 0x7f) ? '?' : static_cast<char>(byte);
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void on_error(void* context, xmlErrorPtr error) {
  // Warnings and lower levels are ignored; only errors and fatal errors are noted.
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  ParseState& state = state_of(context);
  if (!state.first_error.empty()) return;
  state.first_error = "line " + std::to_string(error->line) + ": " + shorten(error->message);
}

void on_internal_subset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  refuse(context, "a document type declaration is not accepted");
}

void on_entity_declaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*,
                           xmlChar*) {
  refuse(context, "an entity declaration is not accepted");
}

void on_element_start(void* context, const xmlChar* local_name, const xmlChar* prefix,
                      const xmlChar* uri, int namespace_count, const xmlChar** namespaces,
                      int attribute_count, int defaulted_count, const xmlChar** attributes) {
  ParseState& state = state_of(context);
  // The element that goes past kMaxXmlDepth never reaches the tree builder.
  if (++state.depth > kMaxXmlDepth) {
    refuse(context, "elements nested too deeply");
    return;
  }
  // Forwarding keeps libxml2's normal tree building; without it the document would have no
  // elements.
  xmlSAX2StartElementNs(context, local_name, prefix, uri, namespace_count, namespaces,
                        attribute_count, defaulted_count, attributes);
}

void on_element_end(void* context, const xmlChar* local_name, const xmlChar* prefix,
                    const xmlChar* uri) {
  --state_of(context).depth;
  xmlSAX2EndElementNs(context, local_name, prefix, uri);
}

void initialise_libxml_once() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace

Result<XmlDocument> parse_server_xml(std::string_view bytes, std::size_t max_bytes) {
  using R = Result<XmlDocument>;
  // The INT_MAX test is needed because xmlCreateMemoryParserCtxt takes its size as an int.
  if (bytes.size() > max_bytes || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return R::error("the answer is larger than " + std::to_string(max_bytes) + " bytes");
  }
  if (bytes.empty()) return R::error("the answer is empty");
  initialise_libxml_once();

  ParserContext context(xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
  if (!context || context->sax == nullptr) return R::error("out of memory for the XML parser");
  ParseState state;
  context->_private = &state;
  // The handler table belongs to this context alone, so these settings touch no other parse.
  xmlSAXHandler& sax = *context->sax;
  sax.serror = on_error;
  sax.internalSubset = on_internal_subset;
  // An external subset is refused with the same reason as an internal one.
  sax.externalSubset = on_internal_subset;
  sax.entityDecl = on_entity_declaration;
  sax.startElementNs = on_element_start;
  sax.endElementNs = on_element_end;
  // No entity substitution, no DTD loading, no network; HUGE only lifts the text-node limit, so
  // that one oversized property is skipped later instead of failing the whole answer (the input
  // is capped above and nesting by our own check).
  xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                                       XML_PARSE_NOWARNING | XML_PARSE_HUGE);

  xmlParseDocument(context.get());
  XmlDocument document(context->myDoc);
  // Cleared in the context so that only `document` holds the tree from here on.
  context->myDoc = nullptr;

  // A refusal is reported first, because a stopped parse can also look not well-formed and would
  // hide the real reason.
  if (!state.refusal.empty()) return R::error("refused: " + state.refusal);
  if (!context->wellFormed || !context->nsWellFormed || !document) {
    return R::error("not well-formed XML" +
                    (state.first_error.empty() ? std::string() : " (" + state.first_error + ")"));
  }
  if (xmlDocGetRootElement(document.get()) == nullptr) return R::error("no root element");
  return document;
}

bool is_element(const xmlNode* node, const char* ns, const char* name) {
  // Namespaces are compared by URI, not by prefix, so any prefix bound to the DAV: namespace
  // matches.
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
         node->ns->href != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode* child_element(const xmlNode* node, const char* ns, const char* name) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (is_element(child, ns, name)) return child;
  }
  return nullptr;
}

std::optional<std::string> element_text(const xmlNode* node, std::size_t max_bytes) {
  std::string text;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    // Only direct text and CDATA children count; text inside nested elements is left out.
    if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) continue;
    if (child->content == nullptr) continue;
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(child->content));
    // The limit is tested as a subtraction because text.size() never exceeds max_bytes, so the sum
    // cannot overflow. For example, with a limit of 10 and 8 bytes held, a 3-byte node gives
    // nothing.
    if (length > max_bytes - text.size()) return std::nullopt;
    text.append(reinterpret_cast<const char*>(child->content), length);
  }
  return text;
}

std::string_view trim_xml_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  // Text that is all spaces gives an empty view.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace quillet::sync
