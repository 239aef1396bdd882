#include <math.h>
#include "fbits.h"

/* An integer exponent up to 64 in magnitude is taken by squaring, so that the powers of an exact
   value stay exact; any other is e^(y log |x|). A negative base takes only integer exponents. */
double pow(double x, double y)
{
    fbits b;
    float r;
    float p;
    unsigned int n;
    char odd;
    char integer;
    if (y == 0.0F)
        return 1.0F;
    if (x == 1.0F)
        return 1.0F;
    b.f = x;
    if (FB_EXP(b) == 255 && (b.u & 0x7FFFFFUL) != 0)
        return x;
    b.f = y;
    if (FB_EXP(b) == 255 && (b.u & 0x7FFFFFUL) != 0)
        return y;
    integer = floor(y) == y;
    odd = 0;
    if (integer && fabs(y) < 16777216.0F)
        odd = fmod(y, 2.0F) != 0.0F;
    if (integer && fabs(y) <= 64.0F) {
        n = (unsigned int)(long)fabs(y);
        r = 1.0F;
        p = x;
        while (n != 0) {
            if ((n & 1U) != 0)
                r *= p;
            n >>= 1;
            if (n != 0)
                p *= p;
        }
        if (y < 0.0F)
            r = 1.0F / r;
        return r;
    }
    if (x < 0.0F) {
        if (!integer) {
            b.u = FB_QNAN;
            return b.f;
        }
        r = exp(y * log(-x));
        return odd ? -r : r;
    }
    if (x == 0.0F) {
        if (y < 0.0F) {
            b.u = FB_INF;
            return b.f;
        }
        return 0.0F;
    }
    return exp(y * log(x));
}
