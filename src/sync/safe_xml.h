#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "base/outcome.h"
#include "base/owned_ptr.h"

namespace quillet::sync {

using XmlDocument = OwnedPtr<xmlDoc, xmlFreeDoc>;

// Parses XML that came from a server. Refused with a short reason: more than `max_bytes`, a
// document type declaration (WebDAV never needs one, and refusing it leaves no entity to expand
// or external file to read), nesting deeper than kMaxXmlDepth, and anything not well-formed.
// Nothing is fetched, nothing printed; safe on any thread.
Result<XmlDocument> parse_server_xml(std::string_view bytes, std::size_t max_bytes);

// True when `node` is the element `name` in namespace `ns`, whatever prefix the server chose.
bool is_element(const xmlNode* node, const char* ns, const char* name);

// The first child element `name` in `ns`, or null.
const xmlNode* child_element(const xmlNode* node, const char* ns, const char* name);

// The element's own text (text and CDATA children joined), or nothing when it exceeds
// `max_bytes`.
std::optional<std::string> element_text(const xmlNode* node, std::size_t max_bytes);

// `text` without leading and trailing XML white space.
std::string_view trim_xml_space(std::string_view text);

}  // namespace quillet::sync
