# The Debian package: `cmake --build build --target package` (or cpack in
# the build folder) writes orbitview_VERSION_ARCH.deb. Its library
# dependencies come from the linked libraries through dpkg-shlibdeps; what
# the program needs at run time without linking it is named here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbitview)
set(CPACK_PACKAGE_VENDOR Quillmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weather-satellite picture decoder")
set(CPACK_PACKAGE_CONTACT "Quillmoor <orbitview@quillmoor.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quillmoor.example/orbitview")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The overlay captions are drawn in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, hicolor-icon-theme")
# CPack puts the summary first and indents these lines; an empty line
# separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orbitview decodes the audio recordings of weather-satellite passes into
pictures: NOAA APT (both channels, calibrated temperatures and a
false-colour picture), Meteor, Resurs, Okean, SICH, Okean-O, Meteosat and
WEFAX. It recognises the kind of transmission by itself, measures the
recording's sampling rate, draws the map overlay of a pass-tracking
program, and runs as a Qt desktop program or from the command line with a
JSON report of every run for a receiving station's scripts.

orbitview-synth writes test recordings of every format, with noise,
fading, Doppler shift and a wrong recorder clock, for checking a station's
set-up.")

include(CPack)
