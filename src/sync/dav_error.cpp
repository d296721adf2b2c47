#include "sync/dav_error.h"

#include "sync/dav_limits.h"
#include "sync/dav_names.h"
#include "sync/safe_xml.h"

namespace quillet::sync {

bool DavError::has(std::string_view ns, std::string_view name) const {
  for (const DavCondition& condition : conditions) {
    if (condition.ns == ns && condition.name == name) return true;
  }
  return false;
}

bool DavError::invalid_sync_token() const {
  return has(kDavNamespace, "valid-sync-token");
}

Result<DavError> read_dav_error(std::string_view body) {
  using R = Result<DavError>;
  // An error body is a few elements; the multistatus cap is more than enough.
  auto document = parse_server_xml(body, kMaxMultistatusBytes);
  if (!document.is_ok()) return R::error(document.message());
  const xmlNode* root = xmlDocGetRootElement(document.value().get());
  if (!is_element(root, kDavNamespace, "error")) return R::error("not a WebDAV error body");
  DavError error;
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    // An element in no namespace names no defined condition; keep it with an empty namespace.
    const char* ns = child->ns != nullptr ? reinterpret_cast<const char*>(child->ns->href) : "";
    error.conditions.push_back({ns, reinterpret_cast<const char*>(child->name)});
  }
  return error;
}

}  // namespace quillet::sync
