# Fails when product code in SOURCE_DIR includes against the layer order:
# platform, resources, then fb and input side by side, widgets, app. A file may
# include its own layer and those below it; fb and input do not include each
# other, except for the one loop named below.

cmake_minimum_required(VERSION 3.25)

set(layers platform resources fb input widgets app)
set(rank_platform 0)
set(rank_resources 1)
set(rank_fb 2)
set(rank_input 2)
set(rank_widgets 3)
set(rank_app 4)

# The loop: the remote and terminal polls run the hide effect when its key comes,
# and the effect polls the remote until the key comes again and hides the
# picture-in-graphics window while it runs.
set(loop
    "input/rc.cpp>fb/hide.h"
    "input/keyboard.cpp>fb/hide.h"
    "fb/hide.cpp>input/rc.h"
    "fb/hide.cpp>widgets/pig.h")

set(wrong "")
set(count 0)
foreach(layer IN LISTS layers)
  file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      math(EXPR count "${count} + 1")
      string(REGEX MATCH "^[^/]+/" top "${header}")
      string(REPLACE "/" "" top "${top}")
      if(top STREQUAL layer OR "${source}>${header}" IN_LIST loop)
        continue()
      endif()
      if(NOT top IN_LIST layers)
        list(APPEND wrong "${source} includes ${header}, which is no product code")
      elseif(NOT rank_${top} LESS rank_${layer})
        list(APPEND wrong "${source} includes ${header}: ${top} is not below ${layer}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "no #include lines found below ${SOURCE_DIR}")
endif()
if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "includes against the layer order:\n  ${text}")
endif()
message(STATUS "${count} includes of product code keep the layer order")
