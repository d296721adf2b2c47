# Debian's usual hardening for the program we ship: checked buffer calls, stack guards, PIE and
# a read-only relocation table bound at start. The sanitizer and fuzz builds go without it:
# the sanitizers bring their own checks and FORTIFY's wrappers get in their way.

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(QUILLET_HARDENING_OPTIONS -fstack-protector-strong)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "QUILLET_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    list(APPEND QUILLET_HARDENING_OPTIONS ${flag})
  endif()
endforeach()
check_pie_supported(LANGUAGES CXX)

# FORTIFY only acts on optimised code; a Debug build would merely warn about it.
set(QUILLET_FORTIFY $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)

# Hardens `program` and every library of ours it links, directly or not.
function(quillet_harden program)
  if(QUILLET_SANITIZE OR QUILLET_FUZZ)
    return()
  endif()
  set(pending ${program})
  set(seen)
  while(pending)
    list(POP_FRONT pending target)
    if(NOT TARGET ${target} OR target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(imported ${target} IMPORTED)
    get_target_property(type ${target} TYPE)
    if(imported OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE ${QUILLET_HARDENING_OPTIONS})
    target_compile_definitions(${target} PRIVATE ${QUILLET_FORTIFY})
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries)
      list(APPEND pending ${libraries})
    endif()
  endwhile()
  target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
endfunction()
