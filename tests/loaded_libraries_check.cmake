# Run as `cmake -P`: every test program, started as its test entries start it, loads the
# application's libraries from THIS_BUILD and none from PROGRAMS_FROM, the folder it was built in
# (its run path names that folder's libraries: only the loader's search path puts these first).
# The loader lists what it would load and stops there, so no program's code runs.
#
#   PROGRAMS      the test programs (paths), separated by ";"
#   LIBRARIES     the application's libraries that every program loads, by their paths in a build
#   LIBRARY_PATH  the loader's search path the entries set; PRELOAD the library they preload
foreach(variable PROGRAMS LIBRARIES THIS_BUILD PROGRAMS_FROM LIBRARY_PATH)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(ENV{LD_LIBRARY_PATH} "${LIBRARY_PATH}")
if(PRELOAD)
  set(ENV{LD_PRELOAD} "${PRELOAD}")
endif()
set(ENV{LD_TRACE_LOADED_OBJECTS} 1)

set(failures)
list(LENGTH PROGRAMS count)
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${program} OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND failures "${program}: the loader failed (${result}): ${errors}")
    continue()
  endif()
  foreach(library IN LISTS LIBRARIES)
    string(FIND "${listing}" " => ${THIS_BUILD}/${library} " found)
    if(found EQUAL -1)
      list(APPEND failures "${program}: ${library} is not loaded from ${THIS_BUILD}")
    endif()
  endforeach()
  foreach(wrong "${PROGRAMS_FROM}/src/" "not found")
    string(FIND "${listing}" "${wrong}" found)
    if(NOT found EQUAL -1)
      list(APPEND failures "${program}: ${listing}")
      break()
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} programs load their libraries from ${THIS_BUILD}")
