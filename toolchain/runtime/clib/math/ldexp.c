#include <math.h>
#include "fbits.h"

/* A result beyond the range is an infinity of the sign; one below the smallest normal value is a
   zero of the sign, as the floating types have no subnormal values. */
double ldexp(double x, int exp)
{
    fbits b;
    int e;
    b.f = x;
    e = (int)FB_EXP(b);
    if (e == 0 || e == 255)
        return x;
    if (exp > 300)
        exp = 300;
    if (exp < -300)
        exp = -300;
    e += exp;
    if (e >= 255) {
        b.u = (b.u & FB_SIGN) | FB_INF;
    } else if (e <= 0) {
        b.u &= FB_SIGN;
    } else {
        b.u = (b.u & 0x807FFFFFUL) | ((unsigned long)e << 23);
    }
    return b.f;
}
