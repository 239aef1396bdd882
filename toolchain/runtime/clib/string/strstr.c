/*
 * Tries find at each position of s in turn; an empty find matches at once. The end of s also stops
 * the inner loop, as its zero differs from *q.
 */
#include <string.h>

char *strstr(const char *s, const char *find)
{
    const char *p;
    const char *q;
    if (*find == 0)
        return (char *)s;
    while (*s != 0) {
        p = s;
        q = find;
        while (*q != 0 && *p == *q) {
            p++;
            q++;
        }
        if (*q == 0)
            return (char *)s;
        s++;
    }
    return NULL;
}
