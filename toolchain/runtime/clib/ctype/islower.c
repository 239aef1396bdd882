/*
 * Accepts 'a' to 'z' only; accented letters don't count.
 */
#include <ctype.h>

int islower(int c)
{
    return c >= 'a' && c <= 'z';
}
