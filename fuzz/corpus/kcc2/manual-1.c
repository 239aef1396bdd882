/* Stores 200 + 100 cut to a byte, then both bytes of the wide sum: 300 is 0x12C. */
4unsigned char r[16] @ 0xA0;
unsigned char done @ 0xFF;
/* r: 44 1 44 */
void main(void)
{
    unsigned char a, b;
    unsigned int w;
    a = 200;
    b = 100;
    r[0] = a + b;                   /* 300 cut to 8 bits */
    w = (unsigned int)a + b;        /* 300 */
    r[1] = w >> 8;
    r[2] = w;
    done = 0xA5;
    for (;;)
        ;
}
