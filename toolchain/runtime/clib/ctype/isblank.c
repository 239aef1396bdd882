/*
 * Accepts space and tab only; line ends don't count.
 */
#include <ctype.h>

int isblank(int c)
{
    return c == ' ' || c == '\t';
}
