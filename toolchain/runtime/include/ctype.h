/* The character classes of ctype_*.lib, for the ASCII characters; EOF and every value above 127
   belong to no class, and tolower and toupper give them back unchanged. */
#ifndef _CTYPE_H
#define _CTYPE_H

#ifdef __KCC1__
#error "<ctype.h>: the C library functions come with kcc2 only"
#else
int isalnum(int c);
int isalpha(int c);
int isblank(int c);
int iscntrl(int c);
int isdigit(int c);
int isgraph(int c);
int islower(int c);
int isprint(int c);
int ispunct(int c);
int isspace(int c);
int isupper(int c);
int isxdigit(int c);
int tolower(int c);
int toupper(int c);
#endif

#endif
