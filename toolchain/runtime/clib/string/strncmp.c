/*
 * Compares unsigned bytes up to the first difference, a common end or n bytes; the zero test keeps
 * equal strings from being read past their ends.
 */
#include <string.h>

int strncmp(const char *a, const char *b, size_t n)
{
    const unsigned char *p;
    const unsigned char *q;
    p = (const unsigned char *)a;
    q = (const unsigned char *)b;
    while (n != 0) {
        if (*p != *q)
            return (int)*p - (int)*q;
        if (*p == 0)
            return 0;
        p++;
        q++;
        n--;
    }
    return 0;
}
