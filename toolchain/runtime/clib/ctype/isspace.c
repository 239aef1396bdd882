/*
 * Accepts space and the run from tab to carriage return.
 */
#include <ctype.h>

int isspace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
