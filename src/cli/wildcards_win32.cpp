// On Windows the program, not the shell, expands * and ? in its arguments:
// this tells the C runtime's start-up (mingw-w64) to do it before main, as
// Windows programs do. A pattern that matches nothing stays as it was typed.
extern "C" {
int _dowildcard = -1;
}
