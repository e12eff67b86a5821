# chenglan_add_program_resources(TARGET DESCRIPTION_ZH DESCRIPTION_EN): the icon
# and the version information (product 澄岚去重 / Chenglan Dedup, the project's
# version, the description in both languages) inside a Windows program.
function(chenglan_add_program_resources target description_zh description_en)
  set(CHENGLAN_RC_NAME ${target})
  set(CHENGLAN_RC_FILE_NAME ${target}.exe)
  set(CHENGLAN_RC_DESCRIPTION_ZH ${description_zh})
  set(CHENGLAN_RC_DESCRIPTION_EN ${description_en})
  set(CHENGLAN_RC_IDS ${CMAKE_SOURCE_DIR}/src/resources/resource_ids.h)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-program.rc)
  configure_file(${CMAKE_SOURCE_DIR}/src/resources/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${CHENGLAN_ICON_ICO};${CHENGLAN_RC_IDS}")
  add_dependencies(${target} chenglan_icons)
endfunction()
