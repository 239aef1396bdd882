/* The mathematical functions of math_*.lib, on the single-precision floating type of kcc2 (double
   is float). A result outside the range is HUGE_VAL of its sign; an argument outside a function's
   domain gives a not-a-number. */
#ifndef _MATH_H
#define _MATH_H

#ifdef __KCC1__
#error "<math.h>: kcc1a and kcc1c have no floating-point types"
#else
/* The positive infinity: a double constant beyond the range becomes it when it is cut to float
   (a division by zero would be refused in a constant). */
#define HUGE_VAL ((float)1e39)
#define M_PI 3.14159265F

double fabs(double x);
double floor(double x);
double ceil(double x);
double fmod(double x, double y);
double sqrt(double x);
double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double log10(double x);
double pow(double x, double y);
double frexp(double x, int *exp);
double ldexp(double x, int exp);
double modf(double x, double *ip);
#endif

#endif
