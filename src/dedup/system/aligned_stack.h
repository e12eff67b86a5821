// 32-bit Windows keeps the stack aligned to 4 bytes only (a thread that
// CreateThread starts, a window procedure), while GCC keeps vectors on the
// stack aligned to 16 and reloads them with instructions that fault unless it
// is: a function a thread or the system enters with vectors in its work
// aligns the stack itself.
#pragma once

#if defined(__i386__) && defined(__GNUC__)
#define CHENGLAN_ALIGNS_STACK __attribute__((force_align_arg_pointer))
#else
#define CHENGLAN_ALIGNS_STACK
#endif
