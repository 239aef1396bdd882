/* NULL, size_t and ptrdiff_t. There is no offsetof: the compilers have no rule for the address of a
   member reached through a null pointer, which it is made of. */
#ifndef _STDDEF_H
#define _STDDEF_H

#ifndef NULL
#define NULL ((void *)0)
#endif

#ifndef _SIZE_T
#define _SIZE_T
typedef unsigned int size_t;
#endif
typedef int ptrdiff_t;

#endif
