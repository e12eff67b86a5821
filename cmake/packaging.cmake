# `cpack`: a .deb of the Linux window and the companion; on Windows a zip of the
# two .exe files, stripped, with the licence and README.txt. Both hold exactly
# what `cmake --install` puts in place, and build only that.
set(CPACK_PACKAGE_NAME chenglan-dedup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Chenglan Dedup")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove duplicate lines from text files (澄岚去重)")
# Lines short enough for a package's description.
set(CPACK_PACKAGE_DESCRIPTION
    "Chenglan Dedup (澄岚去重) removes the duplicate lines of a text file:
it sorts the lines in descending byte order and writes the distinct ones
to a new file beside it. It comes as a window (Qt 6) and as a
command-line companion, chenglan-dedup-cli.")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Whoever builds the package to hand it on sets their own address here.
  set(CHENGLAN_PACKAGE_MAINTAINER "Chenglan Dedup developers <chenglan-dedup@example.org>"
      CACHE STRING "The Maintainer field of the .deb")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CHENGLAN_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends from the libraries the programs link (Qt 6, the C++ runtime).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Qt's own texts in Chinese for the dialogs.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
endif()

include(CPack)
