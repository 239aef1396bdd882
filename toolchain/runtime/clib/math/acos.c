#include <math.h>
#include "fbits.h"

/* acos x = 2 atan(sqrt((1 - x) / (1 + x))), which keeps its precision near x = 1. */
double acos(double x)
{
    fbits b;
    if (x > 1.0F || x < -1.0F) {
        b.u = FB_QNAN;
        return b.f;
    }
    if (x == -1.0F)
        return 3.14159265F;
    return 2.0F * atan(sqrt((1.0F - x) / (1.0F + x)));
}
