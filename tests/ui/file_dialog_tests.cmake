# Tests of FileDialog.

# The recorder of dialog calls; the job frame's tests use it too.
add_library(chenglan_dialog_recorder STATIC dialog_recorder.cpp)
target_include_directories(chenglan_dialog_recorder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(chenglan_dialog_recorder PUBLIC chenglan_ui)

chenglan_add_test(file_dialog_tests
  SOURCES file_dialog_test_bytes.cpp file_dialog_test_single.cpp file_dialog_test_multi.cpp
          file_dialog_test_font.cpp
  LIBS chenglan_dialog_recorder)
