/*
 * Finds the first character of s that occurs anywhere in accept; the order within accept does not
 * matter.
 */
#include <string.h>

char *strpbrk(const char *s, const char *accept)
{
    const char *a;
    while (*s != 0) {
        a = accept;
        while (*a != 0) {
            if (*a == *s)
                return (char *)s;
            a++;
        }
        s++;
    }
    return NULL;
}
