/*
 * Accepts 'A' to 'Z' only; accented letters don't count.
 */
#include <ctype.h>

int isupper(int c)
{
    return c >= 'A' && c <= 'Z';
}
