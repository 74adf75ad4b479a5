# The user guide, one HTML page that Help opens in the system's browser. It
# is copied beside the built program, so that a program run from the build
# tree finds it, and installed into the documentation folder. The program
# looks in both places relative to its own folder: TAM_GUIDE_FROM_PROGRAM is
# the installed documentation folder seen from the installed program.
include(GNUInstallDirs)

set(TAM_PROGRAM_DIR "${PROJECT_BINARY_DIR}/bin")
set(TAM_USER_GUIDE "${PROJECT_SOURCE_DIR}/docs/user-guide.html")
file(RELATIVE_PATH TAM_GUIDE_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DOCDIR}")

add_custom_command(OUTPUT "${TAM_PROGRAM_DIR}/user-guide.html"
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${TAM_USER_GUIDE}" "${TAM_PROGRAM_DIR}/user-guide.html"
  DEPENDS "${TAM_USER_GUIDE}"
  COMMENT "Placing the user guide beside the program")
add_custom_target(tamvoral_guide ALL DEPENDS "${TAM_PROGRAM_DIR}/user-guide.html")

install(FILES "${TAM_USER_GUIDE}" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT UserGuide)
