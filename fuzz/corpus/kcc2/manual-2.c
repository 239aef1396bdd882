/* Reads constant tables two ways, through a stepping pointer and by index, and sets done last. */
4unsigned char r[16] @ 0xA0;
unsigned char done @ 0xFF;
/* r: 5 6 7 30 */
const unsigned char tab[] = {5, 6, 7};

unsigned char pick(unsigned char i)
{
    const unsigned char steps[] = {10, 20, 30};
    return steps[i];
}

void main(void)
{
    const unsigned char *p;
    unsigned char k;
    p = tab;
    for (k = 0; k < 3; k++)
        r[k] = *p++;
    /* Index 2 is the last entry of steps, hence 30. */
    r[3] = pick(2);
    done = 0xA5;
    for (;;)
        ;
}
