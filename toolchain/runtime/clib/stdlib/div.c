#include <stdlib.h>

/* The quotient is cut toward zero and the remainder has the sign of the numerator. */
div_t div(int num, int den)
{
    div_t r;
    r.quot = num / den;
    r.rem = num - r.quot * den;
    return r;
}
