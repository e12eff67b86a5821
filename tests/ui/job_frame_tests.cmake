# Tests of the job frame.
chenglan_add_test(job_frame_tests
  SOURCES job_frame_test.cpp
  LIBS chenglan_dialog_recorder chenglan_dedup)
target_include_directories(job_frame_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
