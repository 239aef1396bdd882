/* The registers of the QX66X50 that the oven controller uses. */
unsigned char INTC0 @ 0x0F;   /* interrupt control: EMI, ETI, TF */
unsigned char TMRC @ 0x11;    /* timer control: TON, prescaler */
unsigned char PA @ 0x12;      /* port A data */
unsigned char PAC @ 0x13;     /* port A control: 0 = output */

#define TIMER_RATE 0x15       /* timer on, one count per 32 cycles: a tick every 8,192 cycles */
