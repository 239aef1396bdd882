#include <math.h>
#include "fbits.h"

/* A zero, an infinity and a not-a-number come back as they are, with *exp 0. */
double frexp(double x, int *exp)
{
    fbits b;
    unsigned char e;
    b.f = x;
    e = FB_EXP(b);
    if (e == 0 || e == 255) {
        *exp = 0;
        return x;
    }
    *exp = (int)e - 126;
    b.u = (b.u & 0x807FFFFFUL) | 0x3F000000UL;
    return b.f;
}
