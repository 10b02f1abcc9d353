# Fails when BINARY holds an instruction that the receivers' PowerPC 405 or the
# VM's e500 cores lack: any floating-point instruction (the 405 has no FPU, and
# the receivers' kernels need not emulate one), 64-bit, AltiVec, VSX, SPE, isel,
# the string instructions, the 405's own dlmzb and multiply-accumulate family,
# and privileged ones; also what objdump cannot decode at all. Names each by its
# address and by the function that SYMBOLS (the same link before stripping)
# puts there.

cmake_minimum_required(VERSION 3.25)

foreach(tool OBJDUMP NM)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} not given")
  endif()
endforeach()
if(NOT SYMBOLS)
  set(SYMBOLS ${BINARY})
endif()

# The symbols must come from the same link: the same code sections at the same places.
foreach(file BINARY SYMBOLS)
  execute_process(COMMAND ${OBJDUMP} -h ${${file}} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} -h ${${file}} failed")
  endif()
  string(REGEX MATCHALL "[.](init|text|fini) +[0-9a-f]+ +[0-9a-f]+" sections_${file} "${headers}")
endforeach()
if(NOT sections_BINARY STREQUAL sections_SYMBOLS OR NOT sections_BINARY)
  message(FATAL_ERROR "${SYMBOLS} is not ${BINARY} before stripping: ${sections_SYMBOLS} against "
                      "${sections_BINARY}")
endif()

# Every dialect at once, so that no instruction of another core hides as data.
execute_process(COMMAND ${OBJDUMP} -d -M any ${BINARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -d ${BINARY} failed")
endif()
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(classes
    "floating point=^(l|st)f|^f[a-z]|^mffs|^mtfs|^mcrfs"
    "64-bit=^(ld|ldu|ldx|ldux|ldarx|ldbrx|std|stdu|stdx|stdux|stdcx[.]|stdbrx|lwa|lwax|lwaux|mulld|mulhd|mulhdu|divd|divdu|divde|divdeu|extsw|extswsli|cntlzd|cnttzd|popcntd|sld|srd|srad|sradi|cmpd|cmpdi|cmpld|cmpldi|mtmsrd|rfid)[.o]*$|^rld|^td|^(cl|ex|ins|rot|s[lr])[a-z]*di[.]?$"
    "AltiVec=^(lv|stv)[a-z]*x|^lvs[lr]|^dss|^dst"
    "VSX=^x[svx][a-z]|^(lx|stx)[sv]|^m[ft]vsr"
    "isel=^isel"
    "string instructions, which e500 lacks=^(lsw|stsw)[ix]"
    "the 405's dlmzb=^dlmzb"
    "privileged=^(mtmsr|mfmsr|rfi|rfci|rfmci|wrtee|wrteei|mfdcr|mtdcr|tlb|dcbi|iccci|dccci|icread|dcread)")

set(wrong "")
set(count 0)
set(skip "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *([0-9a-f]+):\t([0-9a-f][0-9a-f]) [0-9a-f ]+\t([^ \t]+)[ \t]*(.*)$")
    continue()
  endif()
  set(address ${CMAKE_MATCH_1})
  math(EXPR opcode "0x${CMAKE_MATCH_2} >> 2")
  set(mnemonic ${CMAKE_MATCH_3})
  set(operands ${CMAKE_MATCH_4})
  math(EXPR count "${count} + 1")
  if(address STREQUAL skip)
    continue()  # the word a "bl" to the next one jumps over: data, the C library's start
  endif()
  if(mnemonic STREQUAL "bl" AND operands MATCHES "^(0x)?([0-9a-f]+)")
    math(EXPR next "0x${address} + 4" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR target "0x${CMAKE_MATCH_2} - 4" OUTPUT_FORMAT HEXADECIMAL)
    if(next STREQUAL target)
      string(REGEX REPLACE "^0x" "" skip "${next}")
      continue()
    endif()
  endif()
  set(kind "")
  if(mnemonic MATCHES "^[.]")
    set(kind "no PowerPC instruction")
  elseif(opcode EQUAL 4)
    # One primary opcode for AltiVec, SPE, paired singles and the 405's
    # multiply-accumulate, so the name objdump picks may be another's.
    set(kind "primary opcode 4: AltiVec, SPE or the 405's multiply-accumulate")
  else()
    foreach(class IN LISTS classes)
      string(REGEX REPLACE "=.*" "" name "${class}")
      string(REGEX REPLACE "^[^=]*=" "" pattern "${class}")
      if(mnemonic MATCHES "${pattern}")
        set(kind "${name}")
        break()
      endif()
    endforeach()
  endif()
  if(kind)
    list(APPEND wrong "${address} ${mnemonic} ${operands} (${kind})")
  endif()
endforeach()
if(count LESS 10)
  message(FATAL_ERROR "${OBJDUMP} showed no code in ${BINARY}")
endif()

if(wrong)
  # The function at each address: the nearest code symbol at or below it.
  execute_process(COMMAND ${NM} -n ${SYMBOLS} OUTPUT_VARIABLE symbols)
  string(REGEX MATCHALL "[0-9a-f]+ [TtWw] [^\n]+" symbols "${symbols}")
  set(named "")
  foreach(entry IN LISTS wrong)
    string(REGEX MATCH "^[0-9a-f]+" address "${entry}")
    set(function "?")
    foreach(symbol IN LISTS symbols)
      string(REGEX MATCH "^[0-9a-f]+" at "${symbol}")
      math(EXPR at "0x${at}")
      math(EXPR here "0x${address}")
      if(at GREATER here)
        break()
      endif()
      string(REGEX REPLACE "^[^ ]+ . " "" function "${symbol}")
    endforeach()
    list(APPEND named "0x${entry} in ${function}")
  endforeach()
  list(LENGTH named n)
  list(JOIN named "\n  " text)
  message(FATAL_ERROR "${BINARY}: ${n} instructions that the PowerPC 405 or e500 lack:\n  ${text}")
endif()
message(STATUS "${BINARY}: ${count} instructions, all common to the PowerPC 405 and e500")
