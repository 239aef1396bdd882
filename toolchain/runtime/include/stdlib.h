/* The integer and conversion functions of stdlib_*.lib. Pointers are data-memory pointers. There
   is no qsort or bsearch: kcc2 passes no arguments in a call through a function pointer, and both
   would call their comparison function with two. No function sets errno (there is none). */
#ifndef _STDLIB_H
#define _STDLIB_H

#ifdef __KCC1__
#error "<stdlib.h>: the C library functions come with kcc2 only"
#else
#ifndef NULL
#define NULL ((void *)0)
#endif
#ifndef _SIZE_T
#define _SIZE_T
typedef unsigned int size_t;
#endif

#define RAND_MAX 32767

typedef struct {
    int quot;
    int rem;
} div_t;
typedef struct {
    long quot;
    long rem;
} ldiv_t;

int abs(int v);
long labs(long v);
div_t div(int num, int den);
ldiv_t ldiv(long num, long den);
int atoi(const char *s);
long atol(const char *s);
long strtol(const char *s, char **end, int base);
unsigned long strtoul(const char *s, char **end, int base);
int rand(void);
void srand(unsigned int seed);
#endif

#endif
