#include <string.h>

/* As in C: the rest of the n bytes is filled with zeros, and a source of n bytes or more leaves
   the destination without a terminating zero. */
char *strncpy(char *dest, const char *src, size_t n)
{
    char *d;
    d = dest;
    while (n != 0 && *src != 0) {
        *d = *src;
        d++;
        src++;
        n--;
    }
    while (n != 0) {
        *d = 0;
        d++;
        n--;
    }
    return dest;
}
