/*
 * Remembers the latest match until the end; matching before the end test lets a c of 0 find the
 * terminating zero.
 */
#include <string.h>

char *strrchr(const char *s, int c)
{
    const char *last;
    char v;
    v = (char)c;
    last = NULL;
    for (;;) {
        if (*s == v)
            last = s;
        if (*s == 0)
            return (char *)last;
        s++;
    }
}
