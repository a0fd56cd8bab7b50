# What the program says about itself: in its version resource, in the installer, in
# Apps and Features and in the read-me. The version is the project's version.
set(LUMIVAR_PRODUCT_NAME "Lumivar utility")
set(LUMIVAR_COMPANY_NAME "Brymo")
set(LUMIVAR_FILE_DESCRIPTION "Lighting utility of the Kadu PCs")
set(LUMIVAR_COPYRIGHT "Copyright (C) 2026 Brymo. All rights reserved.")
set(LUMIVAR_EXECUTABLE_NAME "T507Ctrl.exe")

# For the resource script and the tests that read the resource back.
configure_file(${CMAKE_CURRENT_LIST_DIR}/LumivarVersion.h.in ${CMAKE_BINARY_DIR}/generated/LumivarVersion.h @ONLY)
set(LUMIVAR_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
