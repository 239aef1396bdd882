/*
 * The angle of the point (x, y): atan(y / x), moved by pi when x is negative; a zero x gives pi/2
 * with the sign of y, or y itself when y is zero.
 */
#include <math.h>

double atan2(double y, double x)
{
    float a;
    if (x == 0.0F) {
        if (y > 0.0F)
            return 1.57079633F;
        if (y < 0.0F)
            return -1.57079633F;
        return y;
    }
    a = atan(y / x);
    if (x < 0.0F) {
        if (y < 0.0F)
            return a - 3.14159265F;
        return a + 3.14159265F;
    }
    return a;
}
