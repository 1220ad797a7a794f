# Compiler settings every target of the project shares.

option(PRUVEX_WERROR "Treat compiler warnings as errors (CI)" OFF)

# Q_ASSERT and assert() stay active in the everyday build (RelWithDebInfo),
# which the tests use, and go only in a Release build.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  set(_pruvex_asserts_default OFF)
else()
  set(_pruvex_asserts_default ON)
endif()
option(PRUVEX_ASSERTS "Keep assertions in an optimised build" ${_pruvex_asserts_default})
if(PRUVEX_ASSERTS)
  # Qt's CMake package defines QT_NO_DEBUG outside Debug builds; the flags
  # come after the definitions on the command line and take them back.
  add_compile_options(-UQT_NO_DEBUG -UNDEBUG)
endif()

add_library(pruvex_warnings INTERFACE)
target_compile_options(pruvex_warnings INTERFACE -Wall -Wextra -Wshadow -Wpedantic $<$<BOOL:${PRUVEX_WERROR}>:-Werror>)

# The defaults of the program's own code: warnings, and no implicit
# conversion of 8-bit strings to QString (each text says what it is).
function(pruvex_target_defaults target)
  target_link_libraries(${target} PRIVATE pruvex_warnings)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
endfunction()

# Sanitizers for the whole build (tests, server, tools): "address,undefined"
# or "thread". Qt and the system libraries stay uninstrumented, which
# AddressSanitizer and UndefinedBehaviorSanitizer allow; ThreadSanitizer
# then needs tests/tsan.supp for what it cannot see inside Qt.
set(PRUVEX_SANITIZE "" CACHE STRING "Build with these sanitizers: address,undefined or thread (empty: none)")
if(PRUVEX_SANITIZE)
  if(NOT PRUVEX_SANITIZE MATCHES "^(address|undefined|address,undefined|undefined,address|thread)$")
    message(FATAL_ERROR "PRUVEX_SANITIZE is address,undefined, address, undefined or thread, not \"${PRUVEX_SANITIZE}\"")
  endif()
  add_compile_options(-fsanitize=${PRUVEX_SANITIZE} -fno-omit-frame-pointer -g)
  if(PRUVEX_SANITIZE MATCHES "undefined")
    # A report of undefined behaviour fails the program, hence the test.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
  add_link_options(-fsanitize=${PRUVEX_SANITIZE})
endif()

# Hardening of every program: stack protector, position-independent
# executables, read-only relocations bound at start and, in optimised
# builds without sanitizers (which replace the checked functions),
# _FORTIFY_SOURCE: 3 where the compiler has __builtin_dynamic_object_size.
option(PRUVEX_HARDEN "Build with the hardening flags (stack protector, PIE, RELRO, _FORTIFY_SOURCE)" ON)
if(PRUVEX_HARDEN)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-Wl,-z,relro,-z,now)
  if(NOT PRUVEX_SANITIZE AND NOT PRUVEX_FUZZ)
    include(CheckCXXSourceCompiles)
    check_cxx_source_compiles("
      #ifndef __has_builtin
      #error no __has_builtin
      #elif !__has_builtin(__builtin_dynamic_object_size)
      #error no dynamic object size
      #endif
      int main() { return 0; }" PRUVEX_HAVE_DYNAMIC_OBJECT_SIZE)
    if(PRUVEX_HAVE_DYNAMIC_OBJECT_SIZE)
      set(_pruvex_fortify 3)
    else()
      set(_pruvex_fortify 2)
    endif()
    # _FORTIFY_SOURCE needs optimisation; a Debug build goes without.
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${_pruvex_fortify}>")
  endif()
endif()
