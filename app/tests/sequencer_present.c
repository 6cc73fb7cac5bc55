/* Makes a machine without a MIDI sequencer seem to have one, for the
 * whole-program tests of a window start where the sequencer is there (the
 * start then loads the MIDI ports' module): loaded before the program
 * (LD_PRELOAD), it answers the program's look for the sequencer device as
 * found. Nothing else changes; the sequencer itself is not there, so the
 * module finds no port. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

int access(const char* path, int mode)
{
    static int (*systemAccess)(const char*, int);
    if (path && strcmp(path, "/dev/snd/seq") == 0) return 0;
    if (!systemAccess) systemAccess = (int (*)(const char*, int))dlsym(RTLD_NEXT, "access");
    return systemAccess ? systemAccess(path, mode) : -1;
}
