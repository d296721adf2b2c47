# Run at every build (cmake -P): fails when code outside the Linux backend, or a header of the
# backend's public face, includes a toolkit header that the system include folders would let
# through (Xlib and XCB live in /usr/include itself), or when an include climbs out of its folder
# with "../", which would get round the layers' include folders.
#   -DSOURCE_DIR=<repository> -DSTAMP=<file written on success>

set(toolkit_pattern "#[ \t]*include[ \t]*[<\"](gtk|gdk|glib|gio|gobject|webkit|X11/|xcb/|dbus|libdbusmenu|libsoup|libsecret)")
set(climbing_pattern "#[ \t]*include[ \t]*\"[^\"]*\\.\\./")

file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults)
foreach(source IN LISTS sources)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${climbing_pattern}")
      list(APPEND faults "${name}: ${line} (include through the folder's library, not by path)")
    elseif(line MATCHES "${toolkit_pattern}" AND NOT name MATCHES "^src/platform/linux/.+/"
           AND NOT name MATCHES "^src/platform/linux/[^/]+\\.cpp$")
      list(APPEND faults "${name}: ${line} (toolkit headers belong to the Linux backend's rooms)")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that break the layers:\n  ${text}")
endif()
file(TOUCH ${STAMP})
