# Every folder of src/ is a library of its own, and a folder's headers can be included only by
# the libraries that link it. The sources' common root (src/) is never an include folder:
# each library instead shows its headers through a folder of links in the build tree that holds
# its own headers and nothing else, so including a folder one does not link fails to compile.

set(QUILLET_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)

# What the include folders cannot see: toolkit headers in the system's own include folder, and
# includes by relative path. Checked before any of our libraries compiles.
file(GLOB_RECURSE QUILLET_ALL_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp)
add_custom_command(
  OUTPUT ${QUILLET_LAYERS_DIR}/includes-checked
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DSTAMP=${QUILLET_LAYERS_DIR}/includes-checked -P ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake
  DEPENDS ${QUILLET_ALL_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake
  COMMENT "Checking that includes keep to the layers"
  VERBATIM
)
add_custom_target(quillet_include_check ALL DEPENDS ${QUILLET_LAYERS_DIR}/includes-checked)

# Makes the headers directly in src/<folder> (not its subfolders) includable as "<folder>/x.h"
# from `target`'s own sources and, for PUBLIC or INTERFACE, from everything that links it.
function(quillet_show_headers target scope folder)
  string(MAKE_C_IDENTIFIER "${target}_${scope}" root_name)
  set(root ${QUILLET_LAYERS_DIR}/${root_name})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  # Recreated at every configure run so that a removed header leaves no link behind.
  file(REMOVE_RECURSE ${root}/${folder})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# A static library of the sources in src/<folder> that shows that folder's headers to its users.
# LINKS names the libraries below it that it may use; nothing else is includable from it.
function(quillet_folder_library target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LINKS")
  if(arg_SOURCES)
    add_library(${target} STATIC ${arg_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  quillet_show_headers(${target} ${scope} ${folder})
  add_dependencies(${target} quillet_include_check)
  if(arg_LINKS)
    target_link_libraries(${target} ${scope} ${arg_LINKS})
  endif()
endfunction()
