# The icon, drawn once as SVG, turned into the PNG sizes the desktops use and
# into the .ico the Windows programs embed.
find_program(CHENGLAN_RSVG_CONVERT rsvg-convert REQUIRED)

set(CHENGLAN_ICON_SVG ${CMAKE_SOURCE_DIR}/data/chenglan-dedup.svg)
set(CHENGLAN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(CHENGLAN_ICON_SIZES 16 24 32 48 64 128 256)

set(CHENGLAN_ICON_PNGS)
foreach(size IN LISTS CHENGLAN_ICON_SIZES)
  set(png ${CHENGLAN_ICON_DIR}/chenglan-dedup-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CHENGLAN_ICON_DIR}
    COMMAND ${CHENGLAN_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CHENGLAN_ICON_SVG}
    DEPENDS ${CHENGLAN_ICON_SVG}
    COMMENT "Drawing the icon at ${size}x${size}"
    VERBATIM)
  list(APPEND CHENGLAN_ICON_PNGS ${png})
endforeach()
set(icon_targets ${CHENGLAN_ICON_PNGS})

if(WIN32)
  find_program(CHENGLAN_ICOTOOL icotool REQUIRED)
  set(CHENGLAN_ICON_ICO ${CHENGLAN_ICON_DIR}/chenglan-dedup.ico)
  # Every size as a bitmap but the largest, which Windows expects as PNG.
  set(bitmaps ${CHENGLAN_ICON_PNGS})
  list(FILTER bitmaps EXCLUDE REGEX "-256\\.png$")
  add_custom_command(OUTPUT ${CHENGLAN_ICON_ICO}
    COMMAND ${CHENGLAN_ICOTOOL} -c -o ${CHENGLAN_ICON_ICO} ${bitmaps}
            --raw=${CHENGLAN_ICON_DIR}/chenglan-dedup-256.png
    DEPENDS ${CHENGLAN_ICON_PNGS}
    COMMENT "Making the Windows icon"
    VERBATIM)
  list(APPEND icon_targets ${CHENGLAN_ICON_ICO})
endif()

add_custom_target(chenglan_icons DEPENDS ${icon_targets})
