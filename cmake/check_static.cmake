# Fails unless BINARY is a static, stripped executable: no loader, no shared
# library, no symbol table. The receivers' C libraries are too old to run
# anything linked against this machine's.
execute_process(COMMAND readelf -h -l -S -d ${BINARY} OUTPUT_VARIABLE elf RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf ${BINARY} failed")
endif()
if(NOT elf MATCHES "Type: +EXEC ")
  message(FATAL_ERROR "${BINARY} is not a fixed-address executable")
endif()
foreach(mark IN ITEMS "INTERP" "DYNAMIC" "(NEEDED)" ".symtab")
  string(FIND "${elf}" "${mark}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${BINARY} has ${mark}")
  endif()
endforeach()
message(STATUS "${BINARY}: static and stripped")
