4/* QX66X50 sample in C (extended core): fills a table in data bank 2, adds it up and shows the sum
   on port C; each press on PA0 (the external interrupt) selects the next mode: the sum, the sum
   times a scale from a ROM word table, or a character of a ROM string. */
#pragma vector ext_isr @ 0x04

unsigned char INTC0 @ 0x0F;   /* interrupt control: EMI, EEI, EIF */
unsigned char PC @ 0x16;      /* port C data */
unsigned char PCC @ 0x17;     /* port C control */

unsigned char table[8] @ 0x260;   /* data bank 2 */

#pragma rambank0
bit pressed;
#pragma norambank
unsigned char mode;

/* Scales kept as words in program memory. */
constant int scale[4] = {1, 2, 4, 8};

const char banner[] = "QX66";

void ext_isr(void)
{
    pressed = 1;
}

unsigned int sum_table(void)
{
    unsigned char i;
    unsigned int sum = 0;
    for (i = 0; i < 8; i++)
        sum += table[i];
    return sum;
}

void main(void)
{
    unsigned char n;
    unsigned int total, factor;
    PCC = 0;
    for (n = 0; n < 8; n++)
        table[n] = 8 - n;
    INTC0 = 0x03;             /* external interrupt (a falling edge on PA0, an input) and EMI on */
    for (;;) {
        if (pressed) {
            pressed = 0;
            mode = (mode + 1) & 3;
        }
        total = sum_table();
        switch (mode) {
        case 0:
            PC = total;
            break;
        case 3:
            PC = banner[mode];
            break;
        default:
            factor = scale[mode];   /* a program word read goes to a variable, then into the product */
            PC = total * factor;
            break;
        }
        _clrwdt();
    }
}
