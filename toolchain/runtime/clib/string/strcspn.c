/*
 * Counts the leading characters of s that do not occur in reject; an empty reject gives the whole
 * length.
 */
#include <string.h>

size_t strcspn(const char *s, const char *reject)
{
    const char *a;
    size_t n;
    n = 0;
    while (*s != 0) {
        a = reject;
        while (*a != 0 && *a != *s)
            a++;
        if (*a != 0)
            break;
        s++;
        n++;
    }
    return n;
}
