/*
 * Shifts 'A' to 'Z' up by 32; other values pass unchanged.
 */
#include <ctype.h>

int tolower(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c + ('a' - 'A');
    return c;
}
