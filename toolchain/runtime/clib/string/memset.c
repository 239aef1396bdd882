/*
 * Fills n bytes with the low byte of c: 0x1234 stores 0x34.
 */
#include <string.h>

void *memset(void *dest, int c, size_t n)
{
    unsigned char *d;
    unsigned char v;
    d = (unsigned char *)dest;
    v = (unsigned char)c;
    while (n != 0) {
        *d = v;
        d++;
        n--;
    }
    return dest;
}
