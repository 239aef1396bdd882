/*
 * Accepts the four ASCII gaps around digits and letters, excluding space.
 */
#include <ctype.h>

int ispunct(int c)
{
    return (c > ' ' && c < '0') || (c > '9' && c < 'A') || (c > 'Z' && c < 'a') || (c > 'z' && c < 127);
}
