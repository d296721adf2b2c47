# Builds the page with Vite and the icons into C++ sources of Brotli-compressed files.

add_executable(embed_files tools/embed_files.cpp)
target_link_libraries(embed_files PRIVATE PkgConfig::BROTLI)

set(PAGE_DIR ${CMAKE_SOURCE_DIR}/page)
set(PAGE_DIST ${CMAKE_BINARY_DIR}/page-dist)
file(GLOB_RECURSE PAGE_INPUTS CONFIGURE_DEPENDS
  ${PAGE_DIR}/src/*
  ${PAGE_DIR}/index.html
  ${PAGE_DIR}/package.json
  ${PAGE_DIR}/package-lock.json
  ${PAGE_DIR}/tsconfig.json
  ${PAGE_DIR}/vite.config.ts
)
find_program(NPM npm REQUIRED)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/page_files.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${NPM} run --silent build -- --outDir ${PAGE_DIST} --emptyOutDir --logLevel warn
  COMMAND embed_files ${CMAKE_BINARY_DIR}/generated/page_files.cpp page_files ${PAGE_DIST}
  WORKING_DIRECTORY ${PAGE_DIR}
  DEPENDS ${PAGE_INPUTS} embed_files
  COMMENT "Building the page and embedding it"
  VERBATIM
)

set(ICON_DIR ${CMAKE_SOURCE_DIR}/resources/icons/hicolor)
file(GLOB_RECURSE ICON_INPUTS CONFIGURE_DEPENDS ${ICON_DIR}/*.png)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/icon_files.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND embed_files ${CMAKE_BINARY_DIR}/generated/icon_files.cpp icon_files ${ICON_DIR}
  DEPENDS ${ICON_INPUTS} embed_files
  COMMENT "Embedding the application icon"
  VERBATIM
)

set(QUILLET_EMBEDDED_SOURCES
  ${CMAKE_BINARY_DIR}/generated/page_files.cpp
  ${CMAKE_BINARY_DIR}/generated/icon_files.cpp
)
# The library that compiles them lives in another folder of the build; this orders it after them.
add_custom_target(quillet_embedded_files DEPENDS ${QUILLET_EMBEDDED_SOURCES})
