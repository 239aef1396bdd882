/*
 * Accepts decimal digits and the letters A to F in either case.
 */
#include <ctype.h>

int isxdigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
