/*
 * Checks guard_callback, which runs a body, catches whatever it throws, writes one line "quillet:
 * <context>: <message>" to standard error and hands the message to an optional on_error. A
 * non-standard exception is reported as "unknown error". If on_error throws in turn, that is
 * reported as a second line with the same context. Both overloads are checked at compile time to
 * be noexcept.
 */
#include "platform/linux/glib/callback_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace quillet {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

struct Case {
  const char* name;
  std::function<void()> body;
  const char* logged;     // standard error afterwards
  const char* handed_on;  // what on_error received; nullptr: not called
};

TEST(CallbackGuard, ReportsAndHandsOnWhatTheBodyThrew) {
  const Case cases[] = {
      {"returns", [] {}, "", nullptr},
      {"standard exception", [] { throw std::runtime_error("the disk is gone"); },
       "quillet: page request: the disk is gone\n", "the disk is gone"},
      {"anything else", [] { throw 42; }, "quillet: page request: unknown error\n",
       "unknown error"},
  };
  // Each row starts its own capture, so output from one row cannot show up in the next row's
  // comparison.
  for (const auto& c : cases) {
    bool called = false;
    std::string received;
    CaptureStderr();
    guard_callback("page request", c.body, [&](const std::string& what) {
      called = true;
      received = what;
    });
    EXPECT_EQ(GetCapturedStderr(), c.logged) << c.name;
    // handed_on also serves as a flag: nullptr means on_error must not run at all, as in the
    // "returns" row.
    EXPECT_EQ(called, c.handed_on != nullptr) << c.name;
    if (c.handed_on != nullptr) {
      EXPECT_EQ(received, c.handed_on) << c.name;
    }
  }
}

TEST(CallbackGuard, AnAnswerThatFailsToAnswerIsReportedToo) {
  CaptureStderr();
  guard_callback(
      "page call", [] { throw std::runtime_error("handler broke"); },
      [](const std::string&) { throw std::logic_error("reply broke"); });
  // The two lines come in order: the body's failure is reported before on_error runs, and
  // on_error's own throw is caught and reported under the same context.
  EXPECT_EQ(GetCapturedStderr(),
            "quillet: page call: handler broke\nquillet: page call: reply broke\n");
}

TEST(CallbackGuard, NeverLetsAnExceptionOut) {
  auto thrower = [] { throw 1; };
  // noexcept on an unevaluated call checks only the declared signature, so the throwing lambda is
  // never run here.
  static_assert(noexcept(guard_callback("x", thrower)));
  static_assert(noexcept(guard_callback("x", thrower, [](const std::string&) {})));
}

}  // namespace
}  // namespace quillet
