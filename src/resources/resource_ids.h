// Resource numbers shared by the .rc files and the code that loads them.
#pragma once

// The program's icon; Explorer shows the icon with the lowest number.
#define CHENGLAN_ICON_RESOURCE 1
