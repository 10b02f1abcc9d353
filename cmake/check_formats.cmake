# Fails when product code in SOURCE_DIR formats text with the C library's
# printf family, or writes a conversion that FormatText (platform/format.h)
# does not take. The receiver binary must not link the C library's printf: it
# carries floating-point code, and the receivers' processor has no FPU.

cmake_minimum_required(VERSION 3.25)

file(GLOB sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/fb/*.h ${SOURCE_DIR}/fb/*.cpp
     ${SOURCE_DIR}/input/*.h ${SOURCE_DIR}/input/*.cpp ${SOURCE_DIR}/widgets/*.h
     ${SOURCE_DIR}/widgets/*.cpp ${SOURCE_DIR}/resources/*.h ${SOURCE_DIR}/resources/*.cpp
     ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/check/main.cpp
     ${SOURCE_DIR}/tests/probe/probe.cpp)

set(conversion "%[-+ #0]*([0-9]+|[*])?([.]([0-9]+|[*])?)?(hh|h|ll|l|z|j|t)?[diuxXcs]")
set(wrong "")
set(literals 0)
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "'([^'\\\\]|\\\\.)'" "''" line "${line}")
    string(REGEX MATCHALL "\"([^\"\\\\]|\\\\.)*\"" strings "${line}")
    foreach(text IN LISTS strings)
      math(EXPR literals "${literals} + 1")
      string(REPLACE "%%" "" rest "${text}")
      string(REGEX REPLACE "${conversion}" "" rest "${rest}")
      # A % that ends the text is none; the compiler's check refuses it in a format.
      if(rest MATCHES "%[^\"]")
        list(APPEND wrong "${source}:${number}: ${text} holds a conversion FormatText does not take")
      endif()
    endforeach()
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${line}")
    string(REGEX REPLACE "//.*" "" code "${code}")
    if(code MATCHES "(^|[^A-Za-z0-9_])(v?s?n?printf|v?fprintf|v?dprintf|v?asprintf)[ \t]*\\(")
      list(APPEND wrong "${source}:${number}: calls ${CMAKE_MATCH_2}, which product code leaves to FormatText")
    endif()
  endforeach()
endforeach()

if(literals EQUAL 0)
  message(FATAL_ERROR "no text literals found below ${SOURCE_DIR}")
endif()
if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "formatting the receiver binary cannot do:\n  ${text}")
endif()
message(STATUS "${literals} text literals of product code: FormatText's conversions only")
