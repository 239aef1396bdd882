#include <stdlib.h>

/* As in C: base 0 reads 0x as hexadecimal and a leading 0 as octal, base 16 takes an 0x prefix, a
   minus sign negates the value, and a value too large gives ULONG_MAX. There is no errno. When no
   digit is read, *end is s. */
unsigned long strtoul(const char *s, char **end, int base)
{
    const char *p;
    unsigned long v;
    unsigned long cut;
    unsigned char lim;
    unsigned char d;
    unsigned char b;
    char neg;
    char over;
    char any;
    p = s;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    neg = 0;
    if (*p == '-') {
        neg = 1;
        p++;
    } else if (*p == '+') {
        p++;
    }
    if (base < 0 || base == 1 || base > 36) {
        if (end != NULL)
            *end = (char *)s;
        return 0;
    }
    b = (unsigned char)base;
    if ((b == 0 || b == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        ((p[2] >= '0' && p[2] <= '9') || (p[2] >= 'a' && p[2] <= 'f') || (p[2] >= 'A' && p[2] <= 'F'))) {
        p += 2;
        b = 16;
    } else if (b == 0) {
        b = *p == '0' ? 8 : 10;
    }
    cut = 0xFFFFFFFFUL / b;
    lim = (unsigned char)(0xFFFFFFFFUL % b);
    any = 0;
    v = 0;
    over = 0;
    for (;;) {
        if (*p >= '0' && *p <= '9')
            d = (unsigned char)(*p - '0');
        else if (*p >= 'a' && *p <= 'z')
            d = (unsigned char)(*p - 'a') + 10;
        else if (*p >= 'A' && *p <= 'Z')
            d = (unsigned char)(*p - 'A') + 10;
        else
            break;
        if (d >= b)
            break;
        if (v > cut || (v == cut && d > lim))
            over = 1;
        else
            v = v * b + d;
        any = 1;
        p++;
    }
    if (end != NULL)
        *end = (char *)(any ? p : s);
    if (over)
        return 0xFFFFFFFFUL;
    if (neg)
        v = 0UL - v;
    return v;
}
