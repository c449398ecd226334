# What `cmake --install` puts where: the two programs, the desktop entry,
# the icon, the AppStream metainfo, the manual pages and the documentation.
# The colour maps are not among them: the program writes them into the
# user's data folder at its first start.

set(ORBITVIEW_APP_ID example.quillmoor.Orbitview)
# Named after the package, not the project.
set(ORBITVIEW_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/orbitview)

install(TARGETS orbitview orbitview-synth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES data/${ORBITVIEW_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${ORBITVIEW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES data/icons/orbitview.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES data/icons/orbitview-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME orbitview.png)
endforeach()

# The pages carry the version they describe.
foreach(page orbitview.1 orbitview-synth.1)
  configure_file(data/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES README.md docs/report.md docs/synth.md DESTINATION ${ORBITVIEW_DOCDIR})
# Whatever help pages there are; the window shows its own built-in copy.
install(DIRECTORY data/help/ DESTINATION ${ORBITVIEW_DOCDIR}/help OPTIONAL)
