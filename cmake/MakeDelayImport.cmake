# cmake -DNM=... -DDLLTOOL=... -DIMPORT=lib<name>.a -DOUT=lib<name>-delay.a -P MakeDelayImport.cmake
# The exports of the import library become a .def file, and dlltool
# makes the delay-load import library of the same DLL from it.
execute_process(COMMAND ${DLLTOOL} --identify ${IMPORT} OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR dll STREQUAL "")
  message(FATAL_ERROR "${IMPORT} names no DLL")
endif()
execute_process(COMMAND ${NM} -g ${IMPORT} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the symbols of ${IMPORT}")
endif()
# Each export has its import address slot __imp_<name>; anything else in the library
# (data of the C++ wrappers) is not the DLL's and stays with the plain import library.
string(REGEX MATCHALL "__imp_[A-Za-z_][A-Za-z0-9_@]*" slots "${symbols}")
set(exports)
foreach(slot IN LISTS slots)
  string(REGEX REPLACE "^__imp_" "" name "${slot}")
  list(APPEND exports "${name}")
endforeach()
list(REMOVE_DUPLICATES exports)
list(SORT exports)
list(JOIN exports "\n" body)
get_filename_component(folder ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
set(def ${OUT}.def)
file(WRITE ${def} "LIBRARY ${dll}\nEXPORTS\n${body}\n")
execute_process(COMMAND ${DLLTOOL} --input-def ${def} --dllname ${dll} --output-delaylib ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dlltool could not make ${OUT}")
endif()
