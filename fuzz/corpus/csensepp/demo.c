/* QX48C10 sample in C: counts on port A; the timer interrupt sets a flag bit that the main loop counts. */
#pragma vector timer_isr @ 0x08

unsigned char PA @ 0x12;      /* port A data */
unsigned char PAC @ 0x13;     /* port A control: 0 = output */
unsigned char INTC0 @ 0x0B;   /* interrupt control: EMI, ETI, TF */
unsigned char TMRC @ 0x0D;    /* timer control: TON, prescaler */

#pragma rambank0
bit tick;                     /* set by the timer interrupt */
#pragma norambank
unsigned char count;

/* Pattern shown on port A, one step per round. */
const unsigned char pattern[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

static void pause(unsigned char n)
{
    while (n != 0)
        n--;
}

void timer_isr(void)
{
    tick = 1;
}

void main(void)
{
    unsigned char step = 0;
    PAC = 0;
    TMRC = 0x10;              /* timer on, one count per instruction cycle: a tick every 256 */
    INTC0 = 0x05;             /* timer interrupt and EMI on */
    for (;;) {
        if (tick) {
            tick = 0;
            count++;
        }
        PA = pattern[step] ^ count;
        step = (step + 1) & 7;
        pause(16);
        _clrwdt();
    }
}
