#include <stdlib.h>

/* As on any two's-complement machine, abs(INT_MIN) is INT_MIN. */
int abs(int v)
{
    if (v < 0)
        return -v;
    return v;
}
