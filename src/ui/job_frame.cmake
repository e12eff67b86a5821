target_sources(chenglan_ui PRIVATE job_frame.cpp)
