/* QX48R30 sample in C: lights LCD segments in data bank 1 and counts on port B from a routine in
   program bank 1; the time base interrupt advances the segment pattern. */
#pragma vector timebase_isr @ 0x0C
#pragma rombank 1 count_up

unsigned char INTC0 @ 0x0B;   /* interrupt control: EMI, ETBI, TBF */
unsigned char TBC @ 0x0E;     /* time base control: TBON, period */
unsigned char LCDC @ 0x0F;    /* LCD control */
unsigned char PB @ 0x14;      /* port B data */
unsigned char PBC @ 0x15;     /* port B control */

unsigned char lcd[32] @ 0x140;    /* LCD memory: one byte per segment */

#pragma rambank0
bit advance;
#pragma norambank
unsigned char segment;

/* Which commons light up, segment by segment. */
const unsigned char commons[4] = {0x01, 0x03, 0x07, 0x0F};

struct counter {
    unsigned char value;
    unsigned char limit;
};
struct counter ticks;

void timebase_isr(void)
{
    advance = 1;
}

void count_up(void)
{
    if (++ticks.value >= ticks.limit)
        ticks.value = 0;
    PB = ticks.value;
}

void main(void)
{
    PBC = 0;
    LCDC = 1;
    TBC = 0x10;               /* time base on: a period of 256 instruction cycles */
    INTC0 = 0x09;             /* time base interrupt and EMI on */
    ticks.limit = 100;
    while (1) {
        if (advance) {
            advance = 0;
            lcd[segment] = commons[segment & 3];
            if (++segment == 32)
                segment = 0;
        }
        count_up();
        _clrwdt();
    }
}
