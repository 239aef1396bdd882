#include <math.h>
#include "fbits.h"

/* |x| > 1 is taken as pi/2 - atan(1/x), then |x| > tan(pi/12) as pi/6 + atan of a value below
   it, and that from its series. */
double atan(double x)
{
    fbits b;
    float t;
    float z;
    float a;
    char neg;
    char inv;
    char six;
    b.f = x;
    if (FB_EXP(b) == 255 && (b.u & 0x7FFFFFUL) != 0)
        return x;
    neg = (b.u & FB_SIGN) != 0;
    t = fabs(x);
    inv = t > 1.0F;
    if (inv)
        t = 1.0F / t;
    six = t > 0.267949194F;
    if (six)
        t = (t * 1.73205081F - 1.0F) / (t + 1.73205081F);
    z = t * t;
    /* Horner's steps one statement each: the whole expression is deeper than kcc2 takes. */
    a = 0.111111111F - z * 0.0909090909F;
    a = 0.142857143F - z * a;
    a = 0.2F - z * a;
    a = 0.333333333F - z * a;
    a = t - t * z * a;
    if (six)
        a += 0.523598776F;
    if (inv)
        a = 1.57079633F - a;
    return neg ? -a : a;
}
