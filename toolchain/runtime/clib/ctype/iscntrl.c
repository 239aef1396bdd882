/*
 * Accepts 0 to 31 and 127; negative values are refused.
 */
#include <ctype.h>

int iscntrl(int c)
{
    return (c >= 0 && c < ' ') || c == 127;
}
