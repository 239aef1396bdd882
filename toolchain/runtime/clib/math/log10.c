/*
 * Scales the natural logarithm by 1 / ln 10, so log settles zero, negative and infinite arguments.
 */
#include <math.h>

double log10(double x)
{
    return log(x) * 0.434294482F;
}
