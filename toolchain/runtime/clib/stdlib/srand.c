/*
 * Stores the seed XORed with 1, the form rand expects, so srand(1) stores zero.
 */
#include <stdlib.h>

extern unsigned long __rand_state;

void srand(unsigned int seed)
{
    __rand_state = (unsigned long)seed ^ 1UL;
}
