#include <stdlib.h>

/* The state of rand, kept XORed with 1: data memory is not set at start-up, and a cell that reads
   zero then gives the sequence of srand(1), as C starts. */
unsigned long __rand_state;
