/* Integer types of given widths. kcc2: int 2 bytes, long 4 (long long is long); kcc1a and kcc1c:
   int 1 byte, long 2, so they have no 32-bit type. */
#ifndef _STDINT_H
#define _STDINT_H

/* A char is one byte with every compiler here, so the 8-bit types stand outside the choice below.
   The sign is written out and does not rest on that of plain char. */
typedef signed char int8_t;
typedef unsigned char uint8_t;
typedef signed char int_least8_t;
typedef unsigned char uint_least8_t;
typedef signed char int_fast8_t;
typedef unsigned char uint_fast8_t;

/* Written as a difference because 128 does not fit a 1-byte int: -128 would take a wider type
   there. */
#define INT8_MIN (-127 - 1)
#define INT8_MAX 127
#define UINT8_MAX 255U
#define INT_LEAST8_MIN INT8_MIN
#define INT_LEAST8_MAX INT8_MAX
#define UINT_LEAST8_MAX UINT8_MAX
#define INT_FAST8_MIN INT8_MIN
#define INT_FAST8_MAX INT8_MAX
#define UINT_FAST8_MAX UINT8_MAX

#ifdef __KCC1__
/* With a 1-byte int, long is the 16-bit type and also the widest, so intmax_t is 16 bits here. */
typedef long int16_t;
typedef unsigned long uint16_t;
typedef long int_least16_t;
typedef unsigned long uint_least16_t;
typedef long int_fast16_t;
typedef unsigned long uint_fast16_t;
typedef long intmax_t;
typedef unsigned long uintmax_t;
typedef long intptr_t;
typedef unsigned long uintptr_t;

#define INT16_MIN (-32767L - 1)
#define INT16_MAX 32767L
#define UINT16_MAX 65535UL
#define INTMAX_MIN INT16_MIN
#define INTMAX_MAX INT16_MAX
#define UINTMAX_MAX UINT16_MAX
#define INTPTR_MIN INT16_MIN
#define INTPTR_MAX INT16_MAX
#define UINTPTR_MAX UINT16_MAX
/* These follow ptrdiff_t and size_t of stddef.h, which are int and unsigned int and so one byte
   here, although intptr_t has two. */
#define PTRDIFF_MIN (-127 - 1)
#define PTRDIFF_MAX 127
#define SIZE_MAX 255U

#define INT8_C(v) (v)
#define UINT8_C(v) (v##U)
/* The suffix gives the constant the 2-byte type: INT16_C(5) is 5L, where a plain 5 is a 1-byte
   int. */
#define INT16_C(v) (v##L)
#define UINT16_C(v) (v##UL)
#define INTMAX_C(v) (v##L)
#define UINTMAX_C(v) (v##UL)
#else
/* Here int has the 16 bits, which leaves long for the 32-bit types. */
typedef int int16_t;
typedef unsigned int uint16_t;
typedef long int32_t;
typedef unsigned long uint32_t;
typedef int int_least16_t;
typedef unsigned int uint_least16_t;
typedef long int_least32_t;
typedef unsigned long uint_least32_t;
typedef int int_fast16_t;
typedef unsigned int uint_fast16_t;
typedef long int_fast32_t;
typedef unsigned long uint_fast32_t;
typedef long intmax_t;
typedef unsigned long uintmax_t;
typedef int intptr_t;
typedef unsigned int uintptr_t;

#define INT16_MIN (-32767 - 1)
#define INT16_MAX 32767
#define UINT16_MAX 65535U
#define INT32_MIN (-2147483647L - 1)
#define INT32_MAX 2147483647L
#define UINT32_MAX 4294967295UL
#define INT_LEAST32_MIN INT32_MIN
#define INT_LEAST32_MAX INT32_MAX
#define UINT_LEAST32_MAX UINT32_MAX
#define INT_FAST32_MIN INT32_MIN
#define INT_FAST32_MAX INT32_MAX
#define UINT_FAST32_MAX UINT32_MAX
#define INTMAX_MIN INT32_MIN
#define INTMAX_MAX INT32_MAX
#define UINTMAX_MAX UINT32_MAX
#define INTPTR_MIN INT16_MIN
#define INTPTR_MAX INT16_MAX
#define UINTPTR_MAX UINT16_MAX
#define PTRDIFF_MIN INT16_MIN
#define PTRDIFF_MAX INT16_MAX
#define SIZE_MAX UINT16_MAX

#define INT8_C(v) (v)
#define UINT8_C(v) (v##U)
#define INT16_C(v) (v)
#define UINT16_C(v) (v##U)
/* INT32_C(1) is 1L, so shifting it left by 20 is worked in 32 bits and not in a 16-bit int. */
#define INT32_C(v) (v##L)
#define UINT32_C(v) (v##UL)
#define INTMAX_C(v) (v##L)
#define UINTMAX_C(v) (v##UL)
#endif

/* Shared by both branches, as each has defined the INT16 limits with the suffix of its own 16-bit
   type. */
#define INT_LEAST16_MIN INT16_MIN
#define INT_LEAST16_MAX INT16_MAX
#define UINT_LEAST16_MAX UINT16_MAX
#define INT_FAST16_MIN INT16_MIN
#define INT_FAST16_MAX INT16_MAX
#define UINT_FAST16_MAX UINT16_MAX

#endif
