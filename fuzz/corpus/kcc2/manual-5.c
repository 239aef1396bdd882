/* Sets, negates and compares into a bit variable, copying it to r after each step. */
4unsigned char r[16] @ 0xA0;
unsigned char done @ 0xFF;
/* r: 1 0 1 */
#pragma rambank0
bit ready;
#pragma norambank

void main(void)
{
    ready = 1;
    r[0] = ready;
    ready = !ready;
    r[1] = ready;
    ready = r[0] == 1;
    r[2] = ready;
    done = 0xA5;
    for (;;)
        ;
}
