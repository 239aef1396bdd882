/*
 * Accepts the ASCII letters of both cases, regardless of locale.
 */
#include <ctype.h>

int isalpha(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
