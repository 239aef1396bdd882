/* Calendar time of time_*.lib: seconds since 1 January 1970, 00:00 UTC, in a signed long. The chip
   has no clock: time() answers -1 unless the program defines its own time(). */
#ifndef _TIME_H
#define _TIME_H

#ifdef __KCC1__
#error "<time.h>: the C library functions come with kcc2 only"
#else
#ifndef NULL
#define NULL ((void *)0)
#endif

typedef long time_t;

struct tm {
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;
    int tm_year;
    int tm_wday;
    int tm_yday;
    int tm_isdst;
};

time_t time(time_t *t);
time_t mktime(struct tm *tp);
struct tm *gmtime(const time_t *t);
double difftime(time_t t1, time_t t0);
#endif

#endif
