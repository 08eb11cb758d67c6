# `make deb`: the Linux program as a Debian package, from its install rules (component kivrel).
# Its dependencies are the packages of the shared libraries it links, found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "colour music: eight lamps on a parallel port, GPIO, relay boards or DMX")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "kivrel switches eight lamps in time with music: the lamp engine of a colour-music\n"
       "plug-in, with its settings, driven from an audio file, from what the system plays or\n"
       "from a spectrum stream. Lamps go to a parallel port (ppdev or /dev/port), GPIO lines,\n"
       "USB relay boards, sACN or Art-Net, or the terminal's live spectrum view.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kivrel maintainers <maintainers@kivrel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the program's own files, whatever else the tree installs.
set(CPACK_COMPONENTS_ALL kivrel)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
