#include <stdlib.h>

/* Leading white space, an optional sign, then decimal digits; a value outside int is cut to its
   low 16 bits. */
int atoi(const char *s)
{
    unsigned int v;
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
        v = v * 10U + (unsigned char)(*s - '0');
        s++;
    }
    if (neg)
        v = 0U - v;
    return (int)v;
}
