#include <stdlib.h>

/* As atoi, for long: a value outside long is cut to its low 32 bits. */
long atol(const char *s)
{
    unsigned long v;
    char neg;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    neg = 0;
    if (*s == '-') {
        neg = 1;
        s++;
    } else if (*s == '+') {
        s++;
    }
    v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10UL + (unsigned char)(*s - '0');
        s++;
    }
    if (neg)
        v = 0UL - v;
    return (long)v;
}
