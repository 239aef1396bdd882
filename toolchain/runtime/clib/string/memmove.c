#include <string.h>

/* Copies from the end when the destination lies above the source, so that an overlap is copied
   before it is overwritten. */
void *memmove(void *dest, const void *src, size_t n)
{
    unsigned char *d;
    const unsigned char *s;
    d = (unsigned char *)dest;
    s = (const unsigned char *)src;
    if (d > s) {
        d += n;
        s += n;
        while (n != 0) {
            d--;
            s--;
            *d = *s;
            n--;
        }
    } else {
        while (n != 0) {
            *d = *s;
            d++;
            s++;
            n--;
        }
    }
    return dest;
}
