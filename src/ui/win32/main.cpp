// chenglan-dedup.exe: a console program that shows MainWindow.
#include "start_up.h"

int main() { chenglan::win32::RunProgram(chenglan::win32::SystemJobSettings()); }
