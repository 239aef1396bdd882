/*
 * Finds the first of n bytes equal to the low byte of c; NULL when none matches or n is 0.
 */
#include <string.h>

void *memchr(const void *s, int c, size_t n)
{
    const unsigned char *p;
    unsigned char v;
    p = (const unsigned char *)s;
    v = (unsigned char)c;
    while (n != 0) {
        if (*p == v)
            return (void *)p;
        p++;
        n--;
    }
    return NULL;
}
