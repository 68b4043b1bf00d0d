# Install layout:
#   bin/                      the program and quarnconvert
#   lib/quarn/                the media engine module the program loads, and the engine's
#                             interfaces both programs link
#   share/quarn/              catalogue, initial settings, skins, pictures (read only once installed)
#   share/applications/       desktop entry
#   share/icons/hicolor/      the icon at the theme's sizes (made by tools/iconsizes)
#   share/metainfo/           AppStream description
#   share/man/man1/           manual page of quarnconvert
set(_dist ${CMAKE_SOURCE_DIR}/dist/linux)
set(_out ${CMAKE_BINARY_DIR}/dist)
configure_file(${_dist}/app.desktop.in ${_out}/${QUARN_DESKTOP_ID}.desktop @ONLY)
configure_file(${_dist}/app.metainfo.xml.in ${_out}/${QUARN_DESKTOP_ID}.metainfo.xml @ONLY)
configure_file(${_dist}/quarnconvert.1.in ${_out}/quarnconvert.1 @ONLY)

# Manual pages are installed compressed; -n keeps the archive free of a time stamp.
add_custom_command(
    OUTPUT ${_out}/quarnconvert.1.gz
    COMMAND gzip -9 -n -c ${_out}/quarnconvert.1 > ${_out}/quarnconvert.1.gz
    DEPENDS ${_out}/quarnconvert.1
    COMMENT "Compressing the manual page of quarnconvert")
add_custom_target(quarn_manpage ALL DEPENDS ${_out}/quarnconvert.1.gz)

install(TARGETS ${QUARN_EXECUTABLE} quarnconvert RUNTIME DESTINATION bin)
install(TARGETS quarn_engine_api quarnengine LIBRARY DESTINATION lib/quarn)
set_target_properties(${QUARN_EXECUTABLE} quarnconvert PROPERTIES
    INSTALL_RPATH "$ORIGIN/../lib/quarn")
install(DIRECTORY data/ DESTINATION share/quarn)
install(FILES ${_out}/${QUARN_DESKTOP_ID}.desktop DESTINATION share/applications)
install(FILES ${_out}/${QUARN_DESKTOP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${QUARN_ICON_DIR}/ DESTINATION share/icons/hicolor)
install(FILES ${_out}/quarnconvert.1.gz DESTINATION share/man/man1)
