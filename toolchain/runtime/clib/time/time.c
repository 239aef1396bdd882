#include <time.h>

/* The chip has no clock: a program that keeps one defines its own time(), which the linker then
   takes in place of this one. */
time_t time(time_t *t)
{
    if (t != NULL)
        *t = -1L;
    return -1L;
}
