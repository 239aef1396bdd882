#include <math.h>
#include "fbits.h"

/* x = k ln 2 + r with |r| <= ln 2 / 2, ln 2 in two parts so that k ln 2 is exact; e^r from its
   series. */
double exp(double x)
{
    fbits b;
    float r;
    float p;
    long k;
    b.f = x;
    if (FB_EXP(b) == 255) {
        if ((b.u & 0x7FFFFFUL) != 0 || (b.u & FB_SIGN) == 0)
            return x;
        return 0.0F;
    }
    if (x > 88.7228391F) {
        b.u = FB_INF;
        return b.f;
    }
    if (x < -87.3365479F)
        return 0.0F;
    r = x * 1.44269504F;
    k = (long)(r < 0.0F ? r - 0.5F : r + 0.5F);
    r = (x - (float)k * 0.693145752F) - (float)k * 1.42860677e-6F;
    p = 1.0F + r * (1.0F + r * (0.5F + r * (0.166666667F + r * (0.0416666667F + r * (0.00833333333F +
        r * (0.00138888889F + r * 0.000198412698F))))));
    return ldexp(p, (int)k);
}
