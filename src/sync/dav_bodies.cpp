/*
 * Builds the XML bodies of CalDAV requests with libxml2's text writer, writing into a memory
 * buffer. Each builder makes a BodyWriter that declares the namespace prefixes it needs on the
 * root element, chains start, end and element calls, and then calls finish. finish turns any
 * writer failure or refused text into an error. Bodies built only from fixed names pass through
 * or_empty and come back as plain DavBody values; bodies carrying caller text (a sync token,
 * hrefs, a calendar's name or colour) come back as a Result.
 */
#include "sync/dav_bodies.h"

#include <initializer_list>
#include <utility>

#include <libxml/xmlstring.h>
#include <libxml/xmlwriter.h>

#include "base/owned_ptr.h"
#include "sync/dav_names.h"

namespace quillet::sync {
namespace {

using Buffer = OwnedPtr<xmlBuffer, xmlBufferFree>;
using Writer = OwnedPtr<xmlTextWriter, xmlFreeTextWriter>;

const xmlChar* x(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// Text XML 1.0 can carry: valid UTF-8 without control characters other than tab, LF and CR.
bool xml_can_carry(std::string_view text) {
  // NUL is below 0x20 and is refused here, so the NUL-terminated copy below hands xmlCheckUTF8 the
  // whole text.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
  }
  const std::string copy(text);
  return xmlCheckUTF8(x(copy.c_str())) != 0;
}

// One request body, written element by element. Prefixes: d (DAV:), c (CalDAV), cs (calendar
// server), a (Apple iCal), declared once on the root.
class BodyWriter {
 public:
  // A failing libxml2 call only clears ok_, and finish reports it once, so the calls can be
  // chained without checks. Each prefix pair becomes an xmlns attribute on the root: {"d",
  // kDavNamespace} writes xmlns:d with the DAV: namespace.
  BodyWriter(const char* root, std::initializer_list<std::pair<const char*, const char*>> spaces)
      : buffer_(xmlBufferCreate()),
        writer_(buffer_ ? xmlNewTextWriterMemory(buffer_.get(), 0) : nullptr) {
    ok_ = writer_ != nullptr;
    check(xmlTextWriterStartDocument(writer_.get(), nullptr, "utf-8", nullptr));
    start(root);
    for (const auto& [prefix, uri] : spaces) {
      const std::string name = std::string("xmlns:") + prefix;
      check(xmlTextWriterWriteAttribute(writer_.get(), x(name.c_str()), x(uri)));
    }
  }

  BodyWriter& start(const char* name) {
    check(xmlTextWriterStartElement(writer_.get(), x(name)));
    return *this;
  }
  BodyWriter& end() {
    check(xmlTextWriterEndElement(writer_.get()));
    return *this;
  }
  BodyWriter& empty(const char* name) { return start(name).end(); }
  BodyWriter& attribute(const char* name, const char* value) {
    check(xmlTextWriterWriteAttribute(writer_.get(), x(name), x(value)));
    return *this;
  }
  BodyWriter& text(std::string_view value) {
    // Refused text is not written, but it marks the whole body as failed; the surrounding start
    // and end of element() still run, so the open and close calls stay paired.
    if (!xml_can_carry(value)) {
      unsendable_ = true;
      return *this;
    }
    const std::string copy(value);
    check(xmlTextWriterWriteString(writer_.get(), x(copy.c_str())));
    return *this;
  }
  BodyWriter& element(const char* name, std::string_view value) {
    return start(name).text(value).end();
  }

  Result<DavBody> finish() {
    using R = Result<DavBody>;
    // Refused text is checked first, so it is the reported reason even when writing also failed.
    if (unsendable_)
      return R::error("text with control characters or invalid UTF-8 cannot be sent");
    // The buffer is read only after the flush, since the writer may still hold output that has not
    // reached it.
    check(xmlTextWriterEndDocument(writer_.get()));
    if (ok_) check(xmlTextWriterFlush(writer_.get()));
    if (!ok_) return R::error("out of memory writing a request body");
    return DavBody{std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_.get())),
                               static_cast<std::size_t>(xmlBufferLength(buffer_.get())))};
  }

 private:
  void check(int written) {
    if (written < 0) ok_ = false;
  }

  // buffer_ is declared before writer_, so it is built first for the writer to write into and
  // destroyed only after the writer.
  Buffer buffer_;
  Writer writer_;
  bool ok_ = false;
  bool unsendable_ = false;
};

// The fixed bodies cannot fail but for memory; they come back empty then, and the request fails
// at the server instead of here.
DavBody or_empty(Result<DavBody> body) {
  return body.is_ok() ? body.value() : DavBody{};
}

// For example, current_user_principal_propfind gives d:propfind holding d:prop, which holds one
// empty d:current-user-principal, with only the d prefix declared.
DavBody propfind(const char* property,
                 std::initializer_list<std::pair<const char*, const char*>> spaces) {
  BodyWriter body("d:propfind", spaces);
  body.start("d:prop").empty(property).end();
  return or_empty(body.finish());
}

// Naming VTODO as the only component makes the new calendar take tasks alone.
void components_vtodo(BodyWriter& body) {
  body.start("c:supported-calendar-component-set")
      .start("c:comp")
      .attribute("name", "VTODO")
      .end()
      .end();
}

// Only the fields that are set are written, so a PROPPATCH changes just those and leaves the
// others on the server as they are.
void look_properties(BodyWriter& body, const CalendarLook& look) {
  if (look.display_name) body.element("d:displayname", *look.display_name);
  if (look.color) body.element("a:calendar-color", *look.color);
}

}  // namespace

DavBody current_user_principal_propfind() {
  return propfind("d:current-user-principal", {{"d", kDavNamespace}});
}

DavBody calendar_home_set_propfind() {
  return propfind("c:calendar-home-set", {{"d", kDavNamespace}, {"c", kCalDavNamespace}});
}

DavBody calendar_list_propfind() {
  BodyWriter body("d:propfind", {{"d", kDavNamespace},
                                 {"c", kCalDavNamespace},
                                 {"cs", kCalendarServerNamespace},
                                 {"a", kAppleICalNamespace}});
  // Empty elements name the properties the server should return for each calendar.
  body.start("d:prop")
      .empty("d:resourcetype")
      .empty("d:displayname")
      .empty("a:calendar-color")
      .empty("cs:getctag")
      .empty("d:sync-token")
      .empty("c:supported-calendar-component-set")
      .end();
  return or_empty(body.finish());
}

Result<DavBody> sync_collection_report(std::string_view sync_token) {
  BodyWriter body("d:sync-collection", {{"d", kDavNamespace}});
  // The token is written even when empty, and the sync level is fixed at "1". A token that XML
  // cannot carry makes finish fail.
  body.element("d:sync-token", sync_token)
      .element("d:sync-level", "1")
      .start("d:prop")
      .empty("d:getetag")
      .end();
  return body.finish();
}

DavBody todo_etags_query() {
  BodyWriter body("c:calendar-query", {{"d", kDavNamespace}, {"c", kCalDavNamespace}});
  body.start("d:prop").empty("d:getetag").end();
  // The filter nests VTODO inside VCALENDAR, so only resources that hold a task are listed.
  body.start("c:filter")
      .start("c:comp-filter")
      .attribute("name", "VCALENDAR")
      .start("c:comp-filter")
      .attribute("name", "VTODO")
      .end()
      .end()
      .end();
  return or_empty(body.finish());
}

Result<DavBody> calendar_multiget(const std::vector<std::string>& hrefs) {
  // An empty list is refused before any body is written.
  if (hrefs.empty()) return Result<DavBody>::error("a multiget needs at least one href");
  BodyWriter body("c:calendar-multiget", {{"d", kDavNamespace}, {"c", kCalDavNamespace}});
  body.start("d:prop").empty("d:getetag").empty("c:calendar-data").end();
  for (const std::string& href : hrefs) body.element("d:href", href);
  return body.finish();
}

Result<DavBody> make_calendar_body(const CalendarLook& look) {
  BodyWriter body("c:mkcalendar",
                  {{"d", kDavNamespace}, {"c", kCalDavNamespace}, {"a", kAppleICalNamespace}});
  body.start("d:set").start("d:prop");
  look_properties(body, look);
  // The component set follows the name and colour inside the same d:set/d:prop.
  components_vtodo(body);
  body.end().end();
  return body.finish();
}

Result<DavBody> change_calendar_body(const CalendarLook& look) {
  if (!look.display_name && !look.color) {
    return Result<DavBody>::error("nothing to change on the calendar");
  }
  BodyWriter body("d:propertyupdate", {{"d", kDavNamespace}, {"a", kAppleICalNamespace}});
  body.start("d:set").start("d:prop");
  look_properties(body, look);
  body.end().end();
  return body.finish();
}

}  // namespace quillet::sync
