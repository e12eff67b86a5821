# Sources of the file dialog part of chenglan_ui (target_sources(chenglan_ui PRIVATE ...)).
