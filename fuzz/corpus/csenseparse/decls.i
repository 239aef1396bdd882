#line 1 "u.c"
typedef unsigned char u8;
struct S { u8 a : 3; int b }; enum E { A, B = 2, };
int f(int x, ...) { return x ? $3$1$3$ : sizeof (int) + 1; }
