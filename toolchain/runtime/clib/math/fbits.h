/* The bits of a single-precision value: sign in bit 31, exponent in bits 23-30 (255 for an
   infinity or a not-a-number), fraction in bits 0-22. */
typedef union {
    float f;
    unsigned long u;
} fbits;

#define FB_EXP(b) ((unsigned char)((b).u >> 23))
#define FB_QNAN 0x7FC00000UL
#define FB_INF 0x7F800000UL
#define FB_SIGN 0x80000000UL
