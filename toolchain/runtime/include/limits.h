/* The ranges of the integer types. kcc2: int 2 bytes, long and long long 4; kcc1a and kcc1c: int
   1 byte, long 2. Plain char is signed. */
#ifndef _LIMITS_H
#define _LIMITS_H

#define CHAR_BIT 8
#define MB_LEN_MAX 1
#define SCHAR_MIN (-127 - 1)
#define SCHAR_MAX 127
#define UCHAR_MAX 255U
#define CHAR_MIN SCHAR_MIN
#define CHAR_MAX SCHAR_MAX

#ifdef __KCC1__
#define SHRT_MIN (-127 - 1)
#define SHRT_MAX 127
#define USHRT_MAX 255U
#define INT_MIN (-127 - 1)
#define INT_MAX 127
#define UINT_MAX 255U
#define LONG_MIN (-32767L - 1)
#define LONG_MAX 32767L
#define ULONG_MAX 65535UL
#else
#define SHRT_MIN (-32767 - 1)
#define SHRT_MAX 32767
#define USHRT_MAX 65535U
#define INT_MIN (-32767 - 1)
#define INT_MAX 32767
#define UINT_MAX 65535U
#define LONG_MIN (-2147483647L - 1)
#define LONG_MAX 2147483647L
#define ULONG_MAX 4294967295UL
#endif
#define LLONG_MIN LONG_MIN
#define LLONG_MAX LONG_MAX
#define ULLONG_MAX ULONG_MAX

#endif
