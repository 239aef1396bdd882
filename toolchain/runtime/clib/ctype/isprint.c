/*
 * Accepts 32 to 126, so the space counts as printable.
 */
#include <ctype.h>

int isprint(int c)
{
    return c >= ' ' && c < 127;
}
