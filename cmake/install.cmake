# Where `cmake --install` puts the programs. On Linux: the window and the
# companion, the menu entry, the icon in every size and the companion's manual
# page. On Windows: the two .exe files side by side, which is what the zip holds.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS chenglan-dedup chenglan-dedup-cli RUNTIME DESTINATION .)
  return()
endif()

install(TARGETS chenglan-dedup-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, written from the companion's own --help at build time so
# that it always says what the program does.
find_program(CHENGLAN_HELP2MAN help2man REQUIRED)
set(man_page ${CMAKE_BINARY_DIR}/man/chenglan-dedup-cli.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
          ${CHENGLAN_HELP2MAN} --no-info --section=1 --locale=C.UTF-8
          "--name=remove duplicate lines from text files"
          --output=${CMAKE_BINARY_DIR}/man/chenglan-dedup-cli.1 $<TARGET_FILE:chenglan-dedup-cli>
  # Compressed without a time stamp, as Debian's manual pages are.
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/chenglan-dedup-cli.1
  DEPENDS chenglan-dedup-cli
  COMMENT "Writing the companion's manual page"
  VERBATIM)
add_custom_target(chenglan_man_page ALL DEPENDS ${man_page})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(CHENGLAN_BUILD_QT)
  install(TARGETS chenglan-dedup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/data/chenglan-dedup.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size IN LISTS CHENGLAN_ICON_SIZES)
    install(FILES ${CHENGLAN_ICON_DIR}/chenglan-dedup-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME chenglan-dedup.png)
  endforeach()
  install(FILES ${CHENGLAN_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
