# The receiver's programs for powerpc: static, stripped, on musl built by
# tools/musl.sh. The receivers' own C libraries are years older than any
# toolchain here, so nothing may be left to the dynamic loader.
#
# Defines tarvo_receiver_flags(TARGET): compiles TARGET's sources against
# musl's headers with libstdc++'s (header-only parts) for the receivers'
# PowerPC 405, and for an executable links it static against musl and libgcc
# alone. The 405 has no floating-point unit, and Debian's libgcc is built for
# one: its floating-point helpers cannot link with this soft-float musl, so
# code that needs them (the C library's printf, for one) fails the link.

set(TARVO_MUSL_PREFIX "" CACHE PATH "musl installation for the receiver (empty: tools/musl.sh)")
set(musl_prefix "${TARVO_MUSL_PREFIX}")
if(NOT musl_prefix)
  # Run at every configure: it takes a moment when the cache has the build,
  # and a changed compiler or flag gets a build of its own.
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/tools/musl.sh
                  OUTPUT_VARIABLE musl_output RESULT_VARIABLE musl_failed)
  if(musl_failed)
    message(FATAL_ERROR "tools/musl.sh failed")
  endif()
  string(STRIP "${musl_output}" musl_output)
  string(REGEX REPLACE ".*\n" "" musl_prefix "${musl_output}")
endif()
if(NOT EXISTS ${musl_prefix}/lib/musl-gcc.specs)
  message(FATAL_ERROR "no musl in ${musl_prefix}")
endif()
message(STATUS "musl: ${musl_prefix}")

# libstdc++'s own directories first: its <cstdlib> and friends find the C
# headers with #include_next, which must land in musl's, not glibc's.
# (SHELL: keeps CMake from merging the repeated -isystem.)
set(musl_cxx_includes "")
foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  if(dir MATCHES "/c\\+\\+/")
    list(APPEND musl_cxx_includes "SHELL:-isystem ${dir}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)

set(TARVO_MUSL_COMPILE_FLAGS
    -nostdinc ${musl_cxx_includes} "SHELL:-isystem ${musl_prefix}/include"
    "SHELL:-isystem ${gcc_include}"
    # musl refuses the compiler's default 128-bit long double.
    -mlong-double-64
    # The receivers' PowerPC 405 has no FPU; -mcpu=405 would add dlmzb, which e500 lacks.
    -msoft-float -mcpu=powerpc
    # libstdc++'s configuration headers ask for the glibc version; musl is no glibc.
    "-D__GLIBC_PREREQ(major,minor)=0"
    -fno-pie -ffunction-sections -fdata-sections)
# -nodefaultlibs keeps the glibc-built libstdc++ out: a product symbol that
# needs it fails the link instead of dragging glibc's assumptions in.
set(TARVO_MUSL_LINK_FLAGS
    -specs=${musl_prefix}/lib/musl-gcc.specs -static -no-pie -nodefaultlibs
    -Wl,--gc-sections
    # The receivers' kernels use 4 KiB pages; the 64 KiB default alignment
    # would pad the file by most of that.
    -Wl,-z,max-page-size=4096)

function(tarvo_receiver_flags target)
  target_compile_options(${target} PRIVATE ${TARVO_MUSL_COMPILE_FLAGS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE ${TARVO_MUSL_LINK_FLAGS})
    target_link_libraries(${target} PRIVATE -Wl,--start-group -lc -lgcc -Wl,--end-group)
    # Stripped after the link, with the symbols kept beside it for the
    # instruction check, which names the function of each instruction it refuses.
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/unstripped
                       COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}>
                               $<TARGET_FILE_DIR:${target}>/unstripped/$<TARGET_FILE_NAME:${target}>
                       COMMAND ${CMAKE_STRIP} $<TARGET_FILE:${target}>
                       COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -P
                               ${CMAKE_SOURCE_DIR}/cmake/print_size.cmake
                       VERBATIM)
  endif()
endfunction()
