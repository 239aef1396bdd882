/*
 * Walks to the terminating zero and returns the distance, that zero not counted.
 */
#include <string.h>

size_t strlen(const char *s)
{
    const char *p;
    p = s;
    while (*p != 0)
        p++;
    return (size_t)(p - s);
}
