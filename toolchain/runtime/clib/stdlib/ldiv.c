/*
 * As div, for long: the remainder is worked back from the quotient, so -7 by 2 gives -3 and -1.
 */
#include <stdlib.h>

ldiv_t ldiv(long num, long den)
{
    ldiv_t r;
    r.quot = num / den;
    r.rem = num - r.quot * den;
    return r;
}
