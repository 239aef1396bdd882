/*
 * Clears the sign bit alone, so -0 gives 0 and a not-a-number stays one.
 */
#include <math.h>
#include "fbits.h"

double fabs(double x)
{
    fbits b;
    b.f = x;
    b.u &= ~FB_SIGN;
    return b.f;
}
