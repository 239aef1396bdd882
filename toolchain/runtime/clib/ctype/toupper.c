/*
 * Shifts 'a' to 'z' down by 32; other values pass unchanged.
 */
#include <ctype.h>

int toupper(int c)
{
    if (c >= 'a' && c <= 'z')
        return c - ('a' - 'A');
    return c;
}
