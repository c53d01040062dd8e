# `cmake --install`: the programs in bin, the installation data read-only in
# share/corvane-tiltmatch, the desktop entry, the MIME type of received files, the icons,
# the AppStream metainfo and the man pages; `cpack -G DEB` makes the Debian package.
set(cv_app_id example.corvane.Tiltmatch)

install(TARGETS tiltmatch tiltmatch-herald RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Only what the build made from the repository; whatever a build-tree run wrote beside
# it (log, profiles, the received banner, outbox, frames) stays out.
set(cv_data_perms FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
                  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(DIRECTORY ${CV_BASE_DIR}/brc ${CV_BASE_DIR}/gfx ${CV_BASE_DIR}/sfx ${CV_BASE_DIR}/music
        DESTINATION ${CV_INSTALL_DATA_DIR} ${cv_data_perms}
        PATTERN advert.mng EXCLUDE)
install(FILES ${CV_BASE_DIR}/player.bch ${CV_BASE_DIR}/catalogue.txt ${CV_BASE_DIR}/CREDITS
              ${CV_BASE_DIR}/CREDITS.audio
        DESTINATION ${CV_INSTALL_DATA_DIR})

set(cv_desktop ${CMAKE_SOURCE_DIR}/data/desktop)
install(FILES ${cv_desktop}/${cv_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${cv_desktop}/${cv_app_id}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${cv_desktop}/${cv_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Man pages go compressed, as Debian's policy wants them (and man reads them so).
set(cv_man_pages)
foreach(page tiltmatch tiltmatch-herald)
  set(gz ${CMAKE_BINARY_DIR}/desktop/man/${page}.6.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page}.6 > ${gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}.6
    COMMENT "Compressing the man page ${page}.6")
  list(APPEND cv_man_pages ${gz})
endforeach()
add_custom_target(cv_man_pages ALL DEPENDS ${cv_man_pages})
install(FILES ${cv_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(cv_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${cv_desktop}/tiltmatch.svg DESTINATION ${cv_icons}/scalable/apps RENAME ${cv_app_id}.svg)
install(FILES ${cv_desktop}/tiltmatch.svg DESTINATION ${cv_icons}/scalable/mimetypes
        RENAME application-x-cvdf.svg)
if(TARGET cv_desktop_icons)
  foreach(size ${CV_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/desktop/icons/hicolor/${size}x${size}/apps/${cv_app_id}.png)
    install(FILES ${png} DESTINATION ${cv_icons}/${size}x${size}/apps)
    install(FILES ${png} DESTINATION ${cv_icons}/${size}x${size}/mimetypes RENAME application-x-cvdf.png)
  endforeach()
endif()

# The Debian package. Its dependencies are the run-time libraries of the -dev packages
# the build uses (shlibdeps reads them from the programs), plus the desktop helpers that
# open mail and pick addresses.
# cpack packs what is built already; it must not start a build of its own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tiltmatch)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_CONTACT "Corvane <tiltmatch@corvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "jousting game played by e-mail")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A two-player, turn-based jousting game played by e-mail. The game mails your moves\n\
to the herald, which decides the match and mails the result back; open a received\n\
file to answer a challenge or watch the match. Includes tiltmatch-herald, the herald.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.corvane.example/tiltmatch/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity | kdialog")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
