#pragma once

namespace quillet::sync {

// The XML namespaces a calendar server's answers and our requests use.
inline constexpr char kDavNamespace[] = "DAV:";
inline constexpr char kCalDavNamespace[] = "urn:ietf:params:xml:ns:caldav";
inline constexpr char kCalendarServerNamespace[] = "http://calendarserver.org/ns/";
inline constexpr char kAppleICalNamespace[] = "http://apple.com/ns/ical/";

// What goes with every request body we send; some servers refuse a body without it.
inline constexpr char kXmlContentType[] = "application/xml; charset=utf-8";

}  // namespace quillet::sync
