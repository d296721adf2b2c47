/*
 * Turns the body of a WebDAV 207 Multi-Status answer into Multistatus records. read_multistatus
 * parses it with parse_server_xml, checks that the root is DAV: multistatus, and walks the root's
 * children. Each response goes through read_response, which takes its hrefs, an optional status of
 * its own and every propstat. A top-level sync-token is kept. Properties are matched by namespace
 * and local name against a fixed table, and their values are read only under a 200 status; text
 * that is too long or a status line that cannot be read becomes a problem note instead of failing
 * the parse.
 */
#include "sync/multistatus.h"

#include <cstring>
#include <utility>

#include "sync/dav_limits.h"
#include "sync/dav_names.h"
#include "sync/safe_xml.h"
#include "sync/status_line.h"

namespace quillet::sync {
namespace {

struct KnownProperty {
  const char* ns;
  const char* name;
  DavProperty property;
};

// Matching is a linear search over these rows, and read_propstat ignores any property not listed.
// A new property needs an enum value, a row here and a case in read_value.
constexpr KnownProperty kKnownProperties[] = {
    {kDavNamespace, "getetag", DavProperty::kEtag},
    {kCalDavNamespace, "calendar-data", DavProperty::kCalendarData},
    {kDavNamespace, "displayname", DavProperty::kDisplayName},
    {kAppleICalNamespace, "calendar-color", DavProperty::kCalendarColor},
    {kCalendarServerNamespace, "getctag", DavProperty::kCtag},
    {kDavNamespace, "sync-token", DavProperty::kSyncToken},
    {kDavNamespace, "resourcetype", DavProperty::kResourceType},
    {kCalDavNamespace, "supported-calendar-component-set", DavProperty::kSupportedComponents},
    {kDavNamespace, "current-user-principal", DavProperty::kCurrentUserPrincipal},
    {kCalDavNamespace, "calendar-home-set", DavProperty::kCalendarHomeSet},
};

const KnownProperty* known_property(const xmlNode* node) {
  for (const KnownProperty& known : kKnownProperties) {
    if (is_element(node, known.ns, known.name)) return &known;
  }
  return nullptr;
}

// For example, too_long("an href") gives "an href longer than N bytes left out", where N is
// kMaxPropertyTextBytes.
std::string too_long(const char* what) {
  return std::string(what) + " longer than " + std::to_string(kMaxPropertyTextBytes) +
         " bytes left out";
}

// Opaque text whose surrounding white space is only the server's pretty-printing.
std::optional<std::string> trimmed_text(const xmlNode* node) {
  // element_text gives nothing once the joined text passes the limit, and that is passed on as
  // nothing.
  auto text = element_text(node, kMaxPropertyTextBytes);
  if (!text) return std::nullopt;
  return std::string(trim_xml_space(*text));
}

std::vector<std::string> hrefs_in(const xmlNode* node, std::vector<std::string>& problems) {
  std::vector<std::string> hrefs;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (!is_element(child, kDavNamespace, "href")) continue;
    auto href = trimmed_text(child);
    // An href that is too long is noted as a problem; an empty or all-space href is dropped
    // without a note.
    if (!href) {
      problems.push_back(too_long("an href"));
    } else if (!href->empty()) {
      hrefs.push_back(std::move(*href));
    }
  }
  return hrefs;
}

ResourceType resource_type_of(const xmlNode* node) {
  ResourceType type;
  // Each flag only tests whether the marker element is a direct child.
  type.collection = child_element(node, kDavNamespace, "collection") != nullptr;
  type.principal = child_element(node, kDavNamespace, "principal") != nullptr;
  type.calendar = child_element(node, kCalDavNamespace, "calendar") != nullptr;
  return type;
}

// The unqualified attribute `name`, read without copying it out of the tree through libxml2.
std::optional<std::string> attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
    // Only attributes without a namespace match, and the name must be an exact, case-sensitive
    // match.
    if (attr->ns != nullptr || std::strcmp(reinterpret_cast<const char*>(attr->name), name) != 0) {
      continue;
    }
    std::string value;
    for (const xmlNode* part = attr->children; part != nullptr; part = part->next) {
      // An attribute's value may be spread over several child nodes; they are joined, and the
      // value is refused once it passes the limit.
      if (part->content != nullptr) value += reinterpret_cast<const char*>(part->content);
      if (value.size() > kMaxPropertyTextBytes) return std::nullopt;
    }
    return value;
  }
  return std::nullopt;
}

std::vector<std::string> component_names(const xmlNode* node) {
  std::vector<std::string> names;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (!is_element(child, kCalDavNamespace, "comp")) continue;
    auto name = attribute(child, "name");
    // A comp with a missing or too-long name is skipped without a problem note.
    if (!name) continue;
    const std::string_view trimmed = trim_xml_space(*name);
    if (!trimmed.empty()) names.emplace_back(trimmed);
  }
  return names;
}

void store_text(std::optional<std::string>& slot, std::optional<std::string> text, const char* what,
                DavResponse& response) {
  if (text) {
    // When the text is refused the slot keeps its earlier value.
    slot = std::move(text);
  } else {
    response.problems.push_back(too_long(what));
  }
}

void read_value(const xmlNode* node, DavProperty property, DavResponse& response) {
  switch (property) {
    case DavProperty::kEtag:
      return store_text(response.etag, trimmed_text(node), "getetag", response);
    case DavProperty::kCalendarData:
      // calendar-data alone is not trimmed, so the iCalendar text stays byte for byte as sent.
      return store_text(response.calendar_data, element_text(node, kMaxPropertyTextBytes),
                        "calendar-data", response);
    case DavProperty::kDisplayName:
      return store_text(response.display_name, trimmed_text(node), "displayname", response);
    case DavProperty::kCalendarColor:
      return store_text(response.calendar_color, trimmed_text(node), "calendar-color", response);
    case DavProperty::kCtag:
      return store_text(response.ctag, trimmed_text(node), "getctag", response);
    case DavProperty::kSyncToken:
      return store_text(response.sync_token, trimmed_text(node), "sync-token", response);
    case DavProperty::kResourceType:
      // These four kinds carry no text limit of their own and never add a problem here, though
      // hrefs_in notes over-long hrefs.
      response.resource_type = resource_type_of(node);
      return;
    case DavProperty::kSupportedComponents:
      response.supported_components = component_names(node);
      return;
    case DavProperty::kCurrentUserPrincipal:
      response.current_user_principal = hrefs_in(node, response.problems);
      return;
    case DavProperty::kCalendarHomeSet:
      response.calendar_home_set = hrefs_in(node, response.problems);
      return;
  }
}

int status_in(const xmlNode* node, std::vector<std::string>& problems) {
  const xmlNode* status = child_element(node, kDavNamespace, "status");
  if (status == nullptr) return 0;
  const auto text = element_text(status, kMaxPropertyTextBytes);
  // A missing status element gives 0 with no note; a status that is too long or cannot be read
  // gives 0 with a note.
  const int code = text ? parse_status_line(*text) : 0;
  if (code == 0) problems.push_back("an unreadable status line");
  return code;
}

void read_propstat(const xmlNode* propstat, DavResponse& response) {
  const int status = status_in(propstat, response.problems);
  const xmlNode* prop = child_element(propstat, kDavNamespace, "prop");
  if (prop == nullptr) return;
  for (const xmlNode* node = prop->children; node != nullptr; node = node->next) {
    const KnownProperty* known = known_property(node);
    if (known == nullptr) continue;
    // A property named twice keeps its value: a later failure does not undo an earlier 200.
    auto [entry, added] = response.property_status.emplace(known->property, status);
    // For example, a 404 and then a 200 for getetag end at 200 with the value read, while a 200
    // and then a 404 stay at 200.
    if (!added && entry->second == 200) continue;
    entry->second = status;
    // A status other than 200 is recorded but reads no value, so the value field stays empty.
    if (status == 200) read_value(node, known->property, response);
  }
}

void read_response(const xmlNode* node, Multistatus& out) {
  DavResponse response;
  std::vector<std::string> hrefs = hrefs_in(node, response.problems);
  // Problems already noted for this response are dropped with it; only the skip note reaches the
  // answer.
  if (hrefs.empty()) {
    out.problems.push_back("a response without an href was skipped");
    return;
  }
  response.href = hrefs.front();
  if (child_element(node, kDavNamespace, "status") != nullptr) {
    // status_in is called only when the element exists, so a response without one keeps status
    // empty rather than 0.
    response.status = status_in(node, response.problems);
  }
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (is_element(child, kDavNamespace, "propstat")) read_propstat(child, response);
  }
  // The response is pushed as a copy because each further href needs the same contents.
  out.responses.push_back(response);
  // One status may name several members at once (href+, then status).
  for (std::size_t i = 1; i < hrefs.size(); ++i) {
    // Each extra href gets a full copy of the status, the properties and the problem notes.
    out.responses.push_back(response);
    out.responses.back().href = std::move(hrefs[i]);
  }
}

}  // namespace

int DavResponse::status_of(DavProperty property) const {
  const auto found = property_status.find(property);
  // 0 also comes back for a property whose status line could not be read.
  return found == property_status.end() ? 0 : found->second;
}

Result<Multistatus> read_multistatus(std::string_view body) {
  using R = Result<Multistatus>;
  auto document = parse_server_xml(body, kMaxMultistatusBytes);
  if (!document.is_ok()) return R::error(document.message());
  const xmlNode* root = xmlDocGetRootElement(document.value().get());
  // The check is on the namespace URI as well as the name, so a multistatus root in another
  // namespace is refused.
  if (!is_element(root, kDavNamespace, "multistatus")) {
    return R::error("not a multistatus answer");
  }
  Multistatus out;
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (is_element(child, kDavNamespace, "response")) {
      read_response(child, out);
    } else if (is_element(child, kDavNamespace, "sync-token")) {
      auto token = trimmed_text(child);
      if (token) {
        out.sync_token = std::move(*token);
      } else {
        out.problems.push_back(too_long("the sync-token"));
      }
    }
  }
  return out;
}

}  // namespace quillet::sync
