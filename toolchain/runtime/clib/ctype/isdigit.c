/*
 * Accepts '0' to '9', yielding 1 or 0.
 */
#include <ctype.h>

int isdigit(int c)
{
    return c >= '0' && c <= '9';
}
