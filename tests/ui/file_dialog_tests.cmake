# Tests of FileDialog.

# The recorder of dialog calls; the job frame's tests use it too.
add_library(chenglan_dialog_recorder STATIC dialog_recorder.cpp)
target_include_directories(chenglan_dialog_recorder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(chenglan_dialog_recorder PUBLIC chenglan_ui)

chenglan_add_test(file_dialog_tests
  SOURCES file_dialog_test_bytes.cpp file_dialog_test_single.cpp file_dialog_test_multi.cpp
          file_dialog_test_font.cpp
  LIBS chenglan_dialog_recorder)

if(WIN32)
  # The real dialogs under Wine, answered by xdotool on an X display.
  add_executable(real_dialogs win32/real_dialogs_main.cpp)
  target_link_libraries(real_dialogs PRIVATE chenglan_ui)
  if(TARGET chenglan_win32_manifest)
    # The product's visual style for the dialogs too.
    target_link_libraries(real_dialogs PRIVATE chenglan_win32_manifest)
  endif()
  add_test(NAME real_dialogs
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/real_dialogs.sh
                   $<TARGET_FILE:real_dialogs> ${CMAKE_CROSSCOMPILING_EMULATOR})
  # Alone, so that no other window takes the keyboard while it types.
  set_tests_properties(real_dialogs PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
endif()
