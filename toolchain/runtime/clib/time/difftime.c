#include <time.h>

/* The difference is taken in long where it cannot overflow, so that close times keep every second
   that single precision holds. */
double difftime(time_t t1, time_t t0)
{
    if ((t1 < 0) == (t0 < 0))
        return (double)(t1 - t0);
    return (double)t1 - (double)t0;
}
