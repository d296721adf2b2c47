#pragma once

#include <memory>

#include "platform/http_client.h"

namespace quillet {

// HTTP over libsoup 3, whose session lives on the thread of the first send (a session may only
// be driven from the thread that created it).
std::unique_ptr<HttpClient> make_soup_http_client(HttpLimits limits = {});

}  // namespace quillet
