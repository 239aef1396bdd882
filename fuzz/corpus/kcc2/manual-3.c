4unsigned char r[16] @ 0xA0;
unsigned char done @ 0xFF;
/* stops: argument 1 of `first' points into a constant table */
const char msg[] = "AB";

char first(const char *s) { return *s; }

void main(void)
{
    r[0] = first(msg + 1);
}
