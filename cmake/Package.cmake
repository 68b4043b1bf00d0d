# The Debian package (`./make.sh package`, or `cpack --preset package`). Its dependencies are
# computed from the programs by dpkg-shlibdeps (package dpkg-dev), not written here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUARN_EXECUTABLE})
set(CPACK_PACKAGE_VENDOR "Quarn Software")
set(CPACK_PACKAGE_CONTACT "Quarn Software <support@quarnsoft.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Convert video and audio files for players, phones, consoles and discs")
# Lines of the long description (Debian wants them below 80 columns).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Add video and audio files to a list, pick an output profile (MKV, MPEG-1/2/4,"
    "H.264, AVI, WMV, DivX, Xvid, MP3, AAC, OGG, AC-3 ...), adjust its parameters"
    "and convert every checked file with progress, pause, resume and cancel."
    "Includes quarnconvert, the command-line converter.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUARN_HOME_PAGE})
# dpkg-shlibdeps reads every program and library of the package: the FFmpeg and SDL
# dependencies come from the engine module, which is what links them. The engine's interface
# library is the package's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/lib/quarn)
# Not linked, so dpkg-shlibdeps cannot see them: the encoders the catalogue names beyond the
# standard build (AMR-NB …), the image formats watermark pictures may come in, and the system
# font libass draws burned-in subtitles with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libavcodec-extra, qt6-image-formats-plugins, fonts-dejavu-core")
include(CPack)
