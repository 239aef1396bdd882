#line 1 "u.c"
void g(void) {
  x = 1 y = 2;
  f(a;
  x = a + ;
  do x++; y;
  switch (x) { case 1 x = 2; }
}
int x
