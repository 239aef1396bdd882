/*
 * Appends at most n characters and then a zero of its own, so up to n + 1 bytes are written.
 */
#include <string.h>

char *strncat(char *dest, const char *src, size_t n)
{
    char *d;
    d = dest;
    while (*d != 0)
        d++;
    while (n != 0 && *src != 0) {
        *d = *src;
        d++;
        src++;
        n--;
    }
    *d = 0;
    return dest;
}
