# Sources of the job frame part of chenglan_ui (target_sources(chenglan_ui PRIVATE ...)).
