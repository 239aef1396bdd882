/*
 * The first differing pair decides, as unsigned bytes: 0x80 against 0x7F gives 1. A zero byte does
 * not end the comparison.
 */
#include <string.h>

int memcmp(const void *a, const void *b, size_t n)
{
    const unsigned char *p;
    const unsigned char *q;
    p = (const unsigned char *)a;
    q = (const unsigned char *)b;
    while (n != 0) {
        if (*p != *q)
            return (int)*p - (int)*q;
        p++;
        q++;
        n--;
    }
    return 0;
}
