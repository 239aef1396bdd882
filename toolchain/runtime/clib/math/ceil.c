/*
 * Cuts x toward zero through long and adds 1 when that fell below x; from 2^23 on (exponent 150) x
 * has no fraction and comes back as it is.
 */
#include <math.h>
#include "fbits.h"

double ceil(double x)
{
    fbits b;
    float t;
    b.f = x;
    if (FB_EXP(b) >= 150 || x == 0.0F)
        return x;
    t = (float)(long)x;
    if (t < x)
        t += 1.0F;
    /* -0.5 is cut to 0, which must take back the sign of x. */
    if (t == 0.0F && (b.u & FB_SIGN) != 0) {
        b.u = FB_SIGN;
        return b.f;
    }
    return t;
}
