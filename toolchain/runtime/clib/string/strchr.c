#include <string.h>

/* The terminating zero is part of the string: strchr(s, 0) points to it. */
char *strchr(const char *s, int c)
{
    char v;
    v = (char)c;
    for (;;) {
        if (*s == v)
            return (char *)s;
        if (*s == 0)
            return NULL;
        s++;
    }
}
