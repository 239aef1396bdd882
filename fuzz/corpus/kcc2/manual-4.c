/* Calls three functions through a constant pointer table; v carries over between calls, so the
   last gives 2 + 3 = 5. */
4unsigned char r[16] @ 0xA0;
unsigned char done @ 0xFF;
/* r: 1 2 5 */
unsigned char v;
void one(void) { v = 1; }
void two(void) { v = 2; }
void three(void) { v = v + 3; }
void (* const steps[])(void) = {one, two, three};

void main(void)
{
    unsigned char i;
    for (i = 0; i < 3; i++) {
        steps[i]();
        r[i] = v;
    }
    done = 0xA5;
    for (;;)
        ;
}
