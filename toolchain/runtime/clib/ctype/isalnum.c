/*
 * Accepts ASCII digits and letters only, regardless of locale.
 */
#include <ctype.h>

int isalnum(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
