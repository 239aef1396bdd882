/*
 * Sine over cosine; each call reduces x anew and works out one series.
 */
#include <math.h>

double __sinq(double x, unsigned char quarter);

double tan(double x)
{
    return __sinq(x, 0) / __sinq(x, 1);
}
