/*
 * The sine is __sinq with no quarter turn added; an infinity gives a not-a-number.
 */
#include <math.h>

double __sinq(double x, unsigned char quarter);

double sin(double x)
{
    return __sinq(x, 0);
}
