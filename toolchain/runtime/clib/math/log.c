#include <math.h>
#include "fbits.h"

/* x = m 2^e with m in [sqrt(1/2), sqrt(2)); log m = 2 atanh(s), s = (m - 1) / (m + 1), from its
   series. */
double log(double x)
{
    fbits b;
    float m;
    float s;
    float z;
    float t;
    int e;
    b.f = x;
    if (x == 0.0F) {
        b.u = FB_SIGN | FB_INF;
        return b.f;
    }
    if ((b.u & FB_SIGN) != 0) {
        b.u = FB_QNAN;
        return b.f;
    }
    if (FB_EXP(b) == 255)
        return x;
    e = (int)FB_EXP(b) - 127;
    b.u = (b.u & 0x7FFFFFUL) | 0x3F800000UL;
    m = b.f;
    if (m > 1.41421356F) {
        m *= 0.5F;
        e++;
    }
    s = (m - 1.0F) / (m + 1.0F);
    z = s * s;
    t = 2.0F * s * (1.0F + z * (0.333333333F + z * (0.2F + z * (0.142857143F + z * 0.111111111F))));
    return ((float)e * 1.42860677e-6F + t) + (float)e * 0.693145752F;
}
