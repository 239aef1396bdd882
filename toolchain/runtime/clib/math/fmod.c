#include <math.h>

/* The % of floating operands is the run-time library's exact remainder. */
double fmod(double x, double y)
{
    return x % y;
}
