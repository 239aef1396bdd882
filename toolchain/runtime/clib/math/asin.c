/*
 * Computes the arcsine through atan, giving NaN outside -1 to 1.
 */
#include <math.h>
#include "fbits.h"

double asin(double x)
{
    fbits b;
    if (x > 1.0F || x < -1.0F) {
        b.u = FB_QNAN;
        return b.f;
    }
    return atan(x / sqrt((1.0F - x) * (1.0F + x)));
}
