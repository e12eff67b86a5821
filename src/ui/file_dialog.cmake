# Sources of the file dialog part of chenglan_ui (target_sources(chenglan_ui PRIVATE ...)).
target_sources(chenglan_ui PRIVATE file_dialog.cpp dialog_bytes.cpp)
if(WIN32)
  # The system's dialog functions behind the table.
  target_sources(chenglan_ui PRIVATE win32/system_dialogs.cpp)
  target_link_libraries(chenglan_ui PUBLIC comdlg32 msvfw32 gdi32 user32 kernel32)
endif()
