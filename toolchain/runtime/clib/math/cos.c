/*
 * The cosine is the sine one quarter turn on, so __sinq does the whole work.
 */
#include <math.h>

double __sinq(double x, unsigned char quarter);

double cos(double x)
{
    return __sinq(x, 1);
}
