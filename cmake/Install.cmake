# What `cmake --install` puts where: the two programs, the desktop entry,
# the icon, the AppStream metainfo, the manual pages and the documentation.
# The colour maps are not among them: the program writes them into the
# user's data folder at its first start.

set(ORBITVIEW_APP_ID example.quillmoor.Orbitview)
# Named after the package, not the project.
set(ORBITVIEW_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/orbitview)

install(TARGETS orbitview orbitview-synth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Coastlines and borders for the predicted overlay (Natural Earth, public
# domain; data/maps/README.md says where from).
install(FILES data/maps/naturalearth-50m.map DESTINATION ${CMAKE_INSTALL_DATADIR}/orbitview)
install(FILES data/maps/README.md DESTINATION ${ORBITVIEW_DOCDIR} RENAME README.maps.md)

install(FILES data/${ORBITVIEW_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${ORBITVIEW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES data/icons/orbitview.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES data/icons/orbitview-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME orbitview.png)
endforeach()

# Debian's policy: manual pages and the changelog are installed compressed
# (gzip -9, no name or time stamp, so the package is the same every build).
function(orbitview_gzip source target)
  add_custom_command(OUTPUT ${target}
                     COMMAND gzip -9nc ${source} > ${target}
                     DEPENDS ${source} VERBATIM)
endfunction()

# The pages carry the version they describe.
set(compressed)
foreach(page orbitview.1 orbitview-synth.1)
  configure_file(data/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  orbitview_gzip(${CMAKE_BINARY_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
orbitview_gzip(${PROJECT_SOURCE_DIR}/data/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
list(APPEND compressed ${CMAKE_BINARY_DIR}/doc/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
add_custom_target(orbitview_compressed_docs ALL DEPENDS ${compressed})

install(FILES README.md docs/report.md docs/synth.md data/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${ORBITVIEW_DOCDIR})
# Whatever help pages there are; the window shows its own built-in copy.
install(DIRECTORY data/help/ DESTINATION ${ORBITVIEW_DOCDIR}/help OPTIONAL)
