#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/linux/gobject_ptr.h"
#include "platform/single_copy.h"

namespace quillet {

// One copy per session as a well-known name owned on the session bus, never queued for: the bus
// gives it back when the owner ends, however it ends.
class SessionBusName final : public SingleCopyLock {
 public:
  // `bus` may be null when there is no session bus; `why` then says what went wrong.
  SessionBusName(GDBusConnection* bus, std::string name, std::string why = {});
  // On the user's session bus.
  static std::unique_ptr<SessionBusName> on_session_bus(std::string name);

  // Without a bus, or when the bus will not answer, the program goes on alone: one line on
  // standard error says a second copy will go unnoticed.
  CopyClaim claim() override;

 private:
  GObjectPtr<GDBusConnection> bus_;
  std::string name_;
  std::string why_;
  bool owned_ = false;
};

}  // namespace quillet
