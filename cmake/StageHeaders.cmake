# Copies the installed headers side by side into one folder, each include of another installed
# header rewritten to its bare file name, so a host reaches them all as <kelo/NAME.h> with only
# the prefix's include folder on its path. An installed header that includes one of ours that is
# not installed is an error.
#   cmake -DSOURCE=<source tree> -DOUT=<folder> -DHEADERS=<a.h|b/c.h|...> -P StageHeaders.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" headers "${HEADERS}")
file(MAKE_DIRECTORY ${OUT})
foreach(header ${headers})
  file(READ ${SOURCE}/${header} text)
  string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
  foreach(line ${includes})
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" path "${line}")
    if(NOT path IN_LIST headers)
      message(FATAL_ERROR "${header} includes ${path}, which is not installed")
    endif()
    get_filename_component(name ${path} NAME)
    string(REPLACE "${line}" "#include \"${name}\"" text "${text}")
  endforeach()
  get_filename_component(name ${header} NAME)
  file(WRITE ${OUT}/${name} "${text}")
endforeach()
