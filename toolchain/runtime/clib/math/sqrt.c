#include <math.h>
#include "fbits.h"

/* Newton's steps from a first value of the right power of two. */
double sqrt(double x)
{
    fbits b;
    float y;
    int e;
    unsigned char k;
    b.f = x;
    if (x == 0.0F)
        return x;
    if ((b.u & FB_SIGN) != 0) {
        b.u = FB_QNAN;
        return b.f;
    }
    if (FB_EXP(b) == 255)
        return x;
    e = ((int)FB_EXP(b) - 127) / 2;
    b.u = (unsigned long)(e + 127) << 23;
    y = b.f;
    for (k = 0; k < 6; k++)
        y = 0.5F * (y + x / y);
    return y;
}
