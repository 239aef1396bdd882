/*
 * Two parts split by a marker line: directives and macro uses, then the header defining MAX.
 */
#include "h.h"
#define CAT(a,b) a##b
#define S(x) #x
#if defined(X) && X == 1
int CAT(v,1) = MAX(1,2);
char *s = S(a "b");
#elif 0
#else
#endif
#asm
#endasm
#line 9 "x.c"
#pragma vector 4

--8<--
#ifndef H
#define H
#define MAX(a,b) ((a)>(b)?(a):(b))
#endif
