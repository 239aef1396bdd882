/*
 * Copies upward byte by byte, so a destination overlapping the source from above needs memmove
 * instead.
 */
#include <string.h>

void *memcpy(void *dest, const void *src, size_t n)
{
    unsigned char *d;
    const unsigned char *s;
    d = (unsigned char *)dest;
    s = (const unsigned char *)src;
    while (n != 0) {
        *d = *s;
        d++;
        s++;
        n--;
    }
    return dest;
}
