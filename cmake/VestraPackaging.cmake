# Installation of the program and its Debian package. The program itself goes to lib/vestra/;
# bin/vestra starts it with a program folder of the user's own (VESTRA_HOME), since the folder
# of an installed program is not writable. The menu entry and the icon go where desktops look.
if(NOT TARGET vestra)
  return()
endif()

include(GNUInstallDirs)
# A fixed folder (not the multiarch library folder), where the starter script looks.
install(TARGETS vestra RUNTIME DESTINATION lib/vestra)
install(PROGRAMS "${CMAKE_SOURCE_DIR}/resources/desktop/vestra-launcher.sh"
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME vestra)
install(FILES "${CMAKE_SOURCE_DIR}/resources/desktop/vestra.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The program icon (resource 128) as the painter drew it, 48 x 48.
install(FILES "${CMAKE_BINARY_DIR}/resources/images/icon128.png"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME vestra.png)

set(CPACK_PACKAGE_NAME vestra)
set(CPACK_PACKAGE_VENDOR "Vestra")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Costume swap tool with its own costume page")
set(CPACK_PACKAGE_CONTACT "Vestra developers <vestra@localhost>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vestra)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program links come from dpkg-shlibdeps; the programs it starts and the
# fonts it draws with are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine64")
set(CPACK_GENERATOR DEB)
include(CPack)
