/*
 * Each byte is tested after it is stored, so the terminating zero is copied too.
 */
#include <string.h>

char *strcpy(char *dest, const char *src)
{
    char *d;
    char c;
    d = dest;
    do {
        c = *src;
        *d = c;
        d++;
        src++;
    } while (c != 0);
    return dest;
}
