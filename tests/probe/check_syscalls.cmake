# Runs PROBE (in SCRATCH), TARVO -v and CHECK on the example receiver's media
# (EXAMPLE; without --model, so it reads the model file too) under qemu-ppc
# -strace and fails when one makes a system call that is neither in OLD_CALLS
# (Linux 2.4 on 32-bit PowerPC) nor in NEWER_CALLS (the newer ones known to be
# safe there). Both lists: "number name" lines, # comments. CPU names qemu's
# core to run them on ("default" or none: qemu's own choice).

cmake_minimum_required(VERSION 3.25)

function(read_calls file out_names out_numbers)
  file(STRINGS ${file} lines REGEX "^[0-9]+ ")
  set(names "")
  set(numbers "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([0-9]+) ([A-Za-z0-9_]+)" entry "${line}")
    list(APPEND numbers ${CMAKE_MATCH_1})
    list(APPEND names ${CMAKE_MATCH_2})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "no system calls in ${file}")
  endif()
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_numbers} ${numbers} PARENT_SCOPE)
endfunction()

read_calls(${OLD_CALLS} old_names old_numbers)
read_calls(${NEWER_CALLS} newer_names newer_numbers)

set(cpu_option "")
set(suffix "")
if(CPU AND NOT CPU STREQUAL "default")
  set(cpu_option -cpu ${CPU})
  set(suffix "-${CPU}")
endif()

set(failed "")
foreach(run IN ITEMS probe version check)
  set(log ${SCRATCH}/${run}${suffix}.strace)
  file(REMOVE ${log})
  set(expected 0)
  if(run STREQUAL "probe")
    set(command ${PROBE} ${SCRATCH})
  elseif(run STREQUAL "version")
    set(command ${TARVO} -v)
  else()
    # No model file here: other models, whose /go the example images lack.
    set(command ${CHECK} --json cf=${EXAMPLE}/dev/ide/host1/bus0/target0/lun0/disc
                usb=${EXAMPLE}/dev/scsi/host0/bus0/target0/lun0/disc
                hdd=${EXAMPLE}/dev/ide/host0/bus0/target0/lun0/disc)
    set(expected 1)
  endif()
  execute_process(COMMAND qemu-ppc ${cpu_option} -strace -D ${log} ${command}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "${command} under qemu-ppc: ${status}\n${output}")
  endif()

  # One line per call: "PID name(arguments) = result"; qemu names a call it
  # does not know by its number.
  file(STRINGS ${log} lines REGEX "^[0-9]+ ([A-Za-z0-9_]+\\(|[Uu]nknown syscall)")
  if(NOT lines)
    message(FATAL_ERROR "qemu-ppc -strace logged no system call for ${command}")
  endif()
  set(seen "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9]+ [Uu]nknown syscall ([0-9]+)")
      set(call ${CMAKE_MATCH_1})
      set(known ${old_numbers} ${newer_numbers})
    else()
      string(REGEX MATCH "^[0-9]+ ([A-Za-z0-9_]+)" call "${line}")
      set(call ${CMAKE_MATCH_1})
      set(known ${old_names} ${newer_names})
    endif()
    if(call IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${call})
    if(NOT call IN_LIST known)
      list(APPEND failed "${run}: ${line}")
    endif()
  endforeach()
  list(SORT seen)
  list(JOIN seen " " seen)
  message(STATUS "${run}: ${seen}")
endforeach()

if(failed)
  list(JOIN failed "\n  " failed)
  message(FATAL_ERROR "system calls that Linux 2.4 lacks and docs/newer-syscalls.txt does not "
                      "allow:\n  ${failed}")
endif()
