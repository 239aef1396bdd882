#include <time.h>

/* The fields are read as UTC (the chip knows no time zone) and may lie outside their ranges: the
   result counts them as they stand, and the structure is then given its normal form, with the day
   of the week and of the year, as gmtime gives it. */
time_t mktime(struct tm *tp)
{
    long y;
    long m;
    long era;
    long yoe;
    long doy;
    long doe;
    long days;
    time_t t;
    y = (long)tp->tm_year + 1900L;
    m = (long)tp->tm_mon;
    y += m / 12L;
    m %= 12L;
    if (m < 0) {
        m += 12L;
        y--;
    }
    /* Months from March, so that a leap day ends the year. */
    if (m < 2L) {
        y--;
        m += 10L;
    } else {
        m -= 2L;
    }
    era = (y >= 0 ? y : y - 399L) / 400L;
    yoe = y - era * 400L;
    doy = (153L * m + 2L) / 5L;
    doe = yoe * 365L + yoe / 4L - yoe / 100L + doy;
    days = era * 146097L + doe - 719468L + (long)tp->tm_mday - 1L;
    t = days * 86400L + (long)tp->tm_hour * 3600L + (long)tp->tm_min * 60L + (long)tp->tm_sec;
    *tp = *gmtime(&t);
    return t;
}
