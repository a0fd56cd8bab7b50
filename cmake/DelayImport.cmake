# Delay-load import libraries (mingw-w64): a program linked with one loads the DLL at
# its first call instead of at start, and so by the search path the program has set by
# then, not by the loader's default one, which begins with the program's own folder.
#
# lumivar_delay_import(NAME TARGET): TARGET, an interface library that links the delay
# import library of lib<NAME>.a (and the delay-load helper), made from the toolchain's
# import library at build time. Link it before the plain import library, which then
# adds only what is not the DLL's (data of the C++ wrappers).
function(lumivar_delay_import name target)
  find_library(LUMIVAR_IMPORT_${name} NAMES lib${name}.a REQUIRED)
  find_program(LUMIVAR_DLLTOOL NAMES ${LUMIVAR_MINGW_PREFIX}-dlltool dlltool REQUIRED)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/delay-import/lib${name}-delay.a)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${LUMIVAR_DLLTOOL} -DIMPORT=${LUMIVAR_IMPORT_${name}}
            -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/MakeDelayImport.cmake
    DEPENDS ${LUMIVAR_IMPORT_${name}} ${PROJECT_SOURCE_DIR}/cmake/MakeDelayImport.cmake
    COMMENT "Making the delay-load import library of ${name}")
  add_custom_target(${target}_file DEPENDS ${out})
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${out} delayimp)
  add_dependencies(${target} ${target}_file)
endfunction()
