#include <string.h>

/* The bytes compare as unsigned char, as in C. */
int strcmp(const char *a, const char *b)
{
    const unsigned char *p;
    const unsigned char *q;
    p = (const unsigned char *)a;
    q = (const unsigned char *)b;
    while (*p == *q) {
        if (*p == 0)
            return 0;
        p++;
        q++;
    }
    return (int)*p - (int)*q;
}
