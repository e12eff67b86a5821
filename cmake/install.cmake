# Where `cmake --install` puts the programs. On Linux: the window and the
# companion, the menu entry, the icon in every size, a manual page for each
# program, the licence and the changelog. On Windows: the two .exe files side
# by side with the licence and a README.txt, which is what the zip holds.
include(GNUInstallDirs)

# Everything installed, built by one target: the start command builds it, and
# installing or packaging builds it (and not the tests) before it copies.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(chenglan_installed ALL)
add_dependencies(chenglan_installed chenglan-dedup-cli)
if(WIN32 OR CHENGLAN_BUILD_QT)
  add_dependencies(chenglan_installed chenglan-dedup)
endif()
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\"
                                      --target chenglan_installed
                              RESULT_VARIABLE built)
              if(NOT built EQUAL 0)
                message(FATAL_ERROR \"building what is installed failed\")
              endif()")

if(WIN32)
  install(TARGETS chenglan-dedup chenglan-dedup-cli RUNTIME DESTINATION .)
  # Notepad shows UTF-8 with a byte-order mark and CR LF line ends correctly
  # on every Windows version; without the mark, older ones take it for GBK.
  set(readme_txt ${CMAKE_BINARY_DIR}/README.txt)
  add_custom_command(OUTPUT ${readme_txt}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/data/windows/README.txt
            -DOUTPUT=${readme_txt} -P ${CMAKE_SOURCE_DIR}/cmake/notepad_text.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/data/windows/README.txt ${CMAKE_SOURCE_DIR}/cmake/notepad_text.cmake
    COMMENT "Writing README.txt for Notepad"
    VERBATIM)
  set(license_txt ${CMAKE_BINARY_DIR}/LICENSE.txt)
  add_custom_command(OUTPUT ${license_txt}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/LICENSE
            -DOUTPUT=${license_txt} -P ${CMAKE_SOURCE_DIR}/cmake/notepad_text.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/notepad_text.cmake
    COMMENT "Writing LICENSE.txt for Notepad"
    VERBATIM)
  add_custom_target(chenglan_windows_texts DEPENDS ${readme_txt} ${license_txt})
  add_dependencies(chenglan_installed chenglan_windows_texts)
  install(FILES ${readme_txt} ${license_txt} DESTINATION .)
  return()
endif()

install(TARGETS chenglan-dedup-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Its Chinese texts, where it looks for them: <bin>/../share/locale.
install(FILES ${CHENGLAN_CLI_CATALOGUE} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/zh/LC_MESSAGES)

# The manual pages, compressed without a time stamp as Debian's are. The
# companion's is written from its own --help at build time, so that it always
# says what the program does, with examples added; the window's is written by hand.
find_program(CHENGLAN_HELP2MAN help2man REQUIRED)
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(cli_page ${man_dir}/chenglan-dedup-cli.1.gz)
add_custom_command(OUTPUT ${cli_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANGUAGE=
          ${CHENGLAN_HELP2MAN} --no-info --section=1 --locale=C.UTF-8
          "--name=remove duplicate lines from text files"
          --include=${CMAKE_SOURCE_DIR}/data/man/chenglan-dedup-cli.h2m
          --output=${man_dir}/chenglan-dedup-cli.1 $<TARGET_FILE:chenglan-dedup-cli>
  COMMAND gzip -9nf ${man_dir}/chenglan-dedup-cli.1
  DEPENDS chenglan-dedup-cli ${CMAKE_SOURCE_DIR}/data/man/chenglan-dedup-cli.h2m
  COMMENT "Writing the companion's manual page"
  VERBATIM)
set(window_page ${man_dir}/chenglan-dedup.1.gz)
add_custom_command(OUTPUT ${window_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/man/chenglan-dedup.1 > ${window_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/man/chenglan-dedup.1
  COMMENT "Compressing the window's manual page"
  VERBATIM)
add_custom_target(chenglan_man_pages DEPENDS ${cli_page} ${window_page})
add_dependencies(chenglan_installed chenglan_man_pages)
install(FILES ${cli_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence as Debian's copyright file, and the changelog.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/chenglan-dedup)
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/debian/changelog > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(chenglan_changelog DEPENDS ${changelog})
add_dependencies(chenglan_installed chenglan_changelog)
install(FILES ${changelog} DESTINATION ${doc_dir})
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright DESTINATION ${doc_dir})

if(CHENGLAN_BUILD_QT)
  install(TARGETS chenglan-dedup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${window_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/data/chenglan-dedup.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size IN LISTS CHENGLAN_ICON_SIZES)
    install(FILES ${CHENGLAN_ICON_DIR}/chenglan-dedup-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME chenglan-dedup.png)
  endforeach()
  install(FILES ${CHENGLAN_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  add_dependencies(chenglan_installed chenglan_icons)
endif()
