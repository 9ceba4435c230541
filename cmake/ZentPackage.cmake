# Zent installed the way Debian users install a desktop program. `cmake --install` lays the
# program folder out under <prefix>/lib/zent exactly as the build folder holds it (zent, the
# update library and its privileged helper at the top, data/ with app.so, app_body.so,
# libzent_api.so and the assets below), since the program finds everything beside itself; <prefix>/bin/zent is a link
# to it, so `zent` is on PATH; the desktop entry and the icon go where desktop environments look
# (share/applications, share/icons/hicolor). `cpack -G DEB` makes the .deb of it (prefix /usr),
# its dependencies named by dpkg-shlibdeps from Debian's packages.
set(ZENT_INSTALL_DIR lib/zent)

install(TARGETS zent zent_update_install
        RUNTIME DESTINATION ${ZENT_INSTALL_DIR})
install(TARGETS qiv_manager
        LIBRARY DESTINATION ${ZENT_INSTALL_DIR})
install(TARGETS app app_body zent_api
        LIBRARY DESTINATION ${ZENT_INSTALL_DIR}/data)
install(DIRECTORY ${ZENT_DATA_DIR}/assets
        DESTINATION ${ZENT_INSTALL_DIR}/data)

set(ZENT_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${ZENT_PACKAGE_STAGE})
file(CREATE_LINK ../${ZENT_INSTALL_DIR}/zent ${ZENT_PACKAGE_STAGE}/zent SYMBOLIC)
install(FILES ${ZENT_PACKAGE_STAGE}/zent DESTINATION bin)

install(FILES ${CMAKE_SOURCE_DIR}/assets/desktop/zent.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/files/icon.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME zent.svg)
# The icon as a picture too, for menus and panels that draw no SVG.
add_custom_command(OUTPUT ${ZENT_PACKAGE_STAGE}/zent.png
    COMMAND render_art ${CMAKE_SOURCE_DIR}/assets/files/icon.svg ${ZENT_PACKAGE_STAGE}/zent.png 128
    DEPENDS render_art ${CMAKE_SOURCE_DIR}/assets/files/icon.svg
    VERBATIM)
add_custom_target(zent_desktop_icon ALL DEPENDS ${ZENT_PACKAGE_STAGE}/zent.png)
install(FILES ${ZENT_PACKAGE_STAGE}/zent.png DESTINATION share/icons/hicolor/128x128/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zent")
set(CPACK_PACKAGE_CONTACT "Zent <support@zent.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Zent VPN service")
set(CPACK_PACKAGE_DESCRIPTION
    "Zent shows and controls the connection of the Zent VPN service's local tunnel service:\n\
zones, account, subscription and updates. The tunnel itself runs in that service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries lie in its folder: dpkg-shlibdeps finds them there and names no
# package for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR} ${ZENT_DATA_DIR})
# Loaded as plug-ins, so no library names them: the readers of the picture formats besides PNG
# that a zone's flag from the service's bundle may come in (the packaged pictures are PNG).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
# The update road: pkexec and apt-get install a downloaded update; without pkexec the desktop's
# opener is handed the package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, xdg-utils")
include(CPack)
