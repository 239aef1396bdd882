/*
 * Accepts 33 to 126, the printable characters without the space.
 */
#include <ctype.h>

int isgraph(int c)
{
    return c > ' ' && c < 127;
}
