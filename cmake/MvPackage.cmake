# Installation and the Debian package. `cpack -G DEB` in the build directory
# (tools/setup.sh deb) writes mailvornex_<version>_<arch>.deb: the three
# programs in bin/, the RAR extraction library in the package's private
# directory, the menu entry with its icons, the manual pages, the systemd user
# unit and the copyright. The version is the one of the project() call.
include(GNUInstallDirs)

set(MV_PACKAGING_SOURCE ${PROJECT_SOURCE_DIR}/packaging)
set(MV_PACKAGING_BUILT ${CMAKE_BINARY_DIR}/packaging)
set(MV_MAINTAINER "MailVornex developers <mailvornex@example.org>")
# Not a library for other programs: it lies in the package's own directory,
# out of the loader's search path. Under the architecture's library directory
# it is also no business of ldconfig (for lib/mailvornex/ CPack would write
# maintainer scripts that run ldconfig).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(MV_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/mailvornex)
else()
  set(MV_PRIVATE_LIBDIR lib/mailvornex)
endif()
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The programs load the RAR library by name; the loader then searches the run
# path of the program that asks, so it is found wherever the prefix lies.
set_target_properties(mailvornex mailvornex-cli PROPERTIES INSTALL_RPATH "$ORIGIN/../${MV_PRIVATE_LIBDIR}")
install(TARGETS mailvornex mailvornex-cli mailvornex-cli-print RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS mvunrar LIBRARY DESTINATION ${MV_PRIVATE_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Manual pages and the changelog go in compressed, as Debian wants them;
# -n keeps names and times out of the gzip header, so builds compare equal.
string(TIMESTAMP MV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(MV_VERSION ${PROJECT_VERSION})
set(mv_generated)
foreach(text mailvornex.1 mailvornex-cli.1 changelog)
  set(source ${MV_PACKAGING_SOURCE}/${text})
  if(text STREQUAL "changelog")
    set(source ${source}.in)
  endif()
  configure_file(${source} ${MV_PACKAGING_BUILT}/${text} @ONLY)
  add_custom_command(OUTPUT ${MV_PACKAGING_BUILT}/${text}.gz
                     COMMAND gzip -9 -n -k -f ${text}
                     WORKING_DIRECTORY ${MV_PACKAGING_BUILT}
                     DEPENDS ${MV_PACKAGING_BUILT}/${text})
  list(APPEND mv_generated ${MV_PACKAGING_BUILT}/${text}.gz)
endforeach()
# The print helper is described in mailvornex-cli(1).
file(CREATE_LINK mailvornex-cli.1.gz ${MV_PACKAGING_BUILT}/mailvornex-cli-print.1.gz SYMBOLIC)

# The icon is drawn once, as SVG; the menus of older desktops want pictures
# of fixed sizes, made from it here.
set(MV_ICON_SIZES 48 64 128 256)
find_program(MV_RSVG_CONVERT rsvg-convert)
if(MV_RSVG_CONVERT)
  foreach(size ${MV_ICON_SIZES})
    set(png ${MV_PACKAGING_BUILT}/icons/${size}x${size}/mailvornex.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${MV_PACKAGING_BUILT}/icons/${size}x${size}
                       COMMAND ${MV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${MV_PACKAGING_SOURCE}/mailvornex.svg
                       DEPENDS ${MV_PACKAGING_SOURCE}/mailvornex.svg)
    list(APPEND mv_generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: the package carries the scalable icon only")
endif()
add_custom_target(mv_packaging ALL DEPENDS ${mv_generated})

install(FILES ${MV_PACKAGING_BUILT}/mailvornex.1.gz ${MV_PACKAGING_BUILT}/mailvornex-cli.1.gz
              ${MV_PACKAGING_BUILT}/mailvornex-cli-print.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${MV_PACKAGING_SOURCE}/mailvornex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MV_PACKAGING_SOURCE}/mailvornex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${MV_PACKAGING_SOURCE}/mailvornex.service DESTINATION lib/systemd/user)
install(FILES ${MV_PACKAGING_SOURCE}/copyright ${MV_PACKAGING_BUILT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mailvornex)

# The package's architecture as dpkg names it; without dpkg there is no package.
find_program(MV_DPKG dpkg)
if(MV_DPKG)
  execute_process(COMMAND ${MV_DPKG} --print-architecture OUTPUT_VARIABLE MV_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(MV_DEB_FILE ${CMAKE_BINARY_DIR}/mailvornex_${PROJECT_VERSION}_${MV_DEB_ARCH}.deb)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mailvornex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MV_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mail courier that files received documents by rules")
set(CPACK_PACKAGE_DESCRIPTION
    "MailVornex polls an organisation's POP3 mailbox on a timer, downloads every
message, unpacks ZIP and RAR attachments and files every attachment into the
directory chosen by the user's routing rules (file name mask and sender mask).
Every filed file is recorded in a protocol that can be filtered, edited and
printed. Handled messages can be removed from the server after a copy is kept.
.
The window (Russian user interface) also shows messages and sends mail with
attachments over SMTP; mailvornex-cli runs the courier without a display, from
cron or as a systemd user service.")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MV_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME mailvornex_${PROJECT_VERSION}_${MV_DEB_ARCH}.deb)
# The libraries the programs link are found by dpkg-shlibdeps; what they open
# at run time is named here: attachments and the printed protocol are opened
# with the desktop's application for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
