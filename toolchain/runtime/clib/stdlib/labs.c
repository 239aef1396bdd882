/*
 * The magnitude of a long; as with abs, labs(LONG_MIN) is LONG_MIN.
 */
#include <stdlib.h>

long labs(long v)
{
    if (v < 0)
        return -v;
    return v;
}
