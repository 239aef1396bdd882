/*
 * Counts the leading characters of s that occur in accept; the inner loop reaching the end of
 * accept means no match.
 */
#include <string.h>

size_t strspn(const char *s, const char *accept)
{
    const char *a;
    size_t n;
    n = 0;
    while (*s != 0) {
        a = accept;
        while (*a != 0 && *a != *s)
            a++;
        if (*a == 0)
            break;
        s++;
        n++;
    }
    return n;
}
