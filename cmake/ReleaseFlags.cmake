# The flags of the Release configuration, the one that is shipped (scripts/package).
# Kept here alone so that size work on the shipped program changes one file.
# Static linking applies to every configuration (top-level CMakeLists.txt).
set(LUMIVAR_RELEASE_COMPILE_OPTIONS -O2 -ffunction-sections -fdata-sections)
# Sections aligned to pages in the file as in memory: Wine then maps the image
# instead of copying it whole, and the untouched pages (most of the skin bitmaps)
# stay out of the working set.
set(LUMIVAR_RELEASE_LINK_OPTIONS -s -Wl,--gc-sections -Wl,--file-alignment,0x1000)

# CMake's own Release default is -O3; the options above decide instead.
set(CMAKE_C_FLAGS_RELEASE "-DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
add_compile_options("$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX>>:${LUMIVAR_RELEASE_COMPILE_OPTIONS}>")
add_link_options("$<$<CONFIG:Release>:${LUMIVAR_RELEASE_LINK_OPTIONS}>")
