#include <stdlib.h>

extern unsigned long __rand_state;

/* The generator of the C standard's example: next = next * 1103515245 + 12345. */
int rand(void)
{
    unsigned long next;
    next = __rand_state ^ 1UL;
    next = next * 1103515245UL + 12345UL;
    __rand_state = next ^ 1UL;
    return (int)((unsigned int)(next >> 16) & 0x7FFFU);
}
