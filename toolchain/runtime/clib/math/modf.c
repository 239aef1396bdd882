/*
 * Splits x into a whole part, stored in *ip, and a returned fraction by cutting toward zero: -2.75
 * gives -2 and -0.75.
 */
#include <math.h>
#include "fbits.h"

double modf(double x, double *ip)
{
    fbits b;
    float t;
    b.f = x;
    if (FB_EXP(b) == 255) {
        *ip = x;
        if ((b.u & 0x7FFFFFUL) != 0)
            return x;
        b.u &= FB_SIGN;
        return b.f;
    }
    /* From 2^23 on (127 + 23) no fraction bits are left, and larger values would not fit the cast
       to long below. */
    if (FB_EXP(b) >= 150) {
        *ip = x;
        b.u &= FB_SIGN;
        return b.f;
    }
    /* Each part keeps the sign of x, a zero too. */
    t = (float)(long)x;
    x -= t;
    if (t == 0.0F) {
        b.u &= FB_SIGN;
        t = b.f;
    }
    *ip = t;
    if (x == 0.0F) {
        b.u &= FB_SIGN;
        return b.f;
    }
    return x;
}
