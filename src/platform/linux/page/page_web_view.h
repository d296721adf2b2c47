#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quillet {

// A web view for the window labelled `label`, prepared for the program's page: its label and
// bridge scripts, kept to the page's origin. With `related`, it shares that view's web process
// (and context); otherwise it uses `context`. The view is new and floating: a container takes it.
WebKitWebView* new_page_view(WebKitWebContext* context, WebKitSettings* settings,
                             WebKitWebView* related, const std::string& label);

}  // namespace quillet
