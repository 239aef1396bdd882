/*
 * Copies src over the terminating zero of dest, its own zero included; dest must have room for
 * both.
 */
#include <string.h>

char *strcat(char *dest, const char *src)
{
    char *d;
    char c;
    d = dest;
    while (*d != 0)
        d++;
    do {
        c = *src;
        *d = c;
        d++;
        src++;
    } while (c != 0);
    return dest;
}
