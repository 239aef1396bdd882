#include <time.h>

/* The broken-down time that gmtime and mktime share is this one structure, as C allows. */
struct tm __tm_result;

/* The proleptic Gregorian calendar, counted from 1 March of year 0 in eras of 400 years, so
   that a leap day falls at the end of a year. */
struct tm *gmtime(const time_t *t)
{
    long days;
    long secs;
    long era;
    long doe;
    long yoe;
    long doy;
    long mp;
    long y;
    int m;
    days = *t / 86400L;
    secs = *t - days * 86400L;
    if (secs < 0) {
        secs += 86400L;
        days--;
    }
    __tm_result.tm_hour = (int)(secs / 3600L);
    secs -= (long)__tm_result.tm_hour * 3600L;
    __tm_result.tm_min = (int)(secs / 60L);
    __tm_result.tm_sec = (int)(secs - (long)__tm_result.tm_min * 60L);
    /* 1 January 1970 was a Thursday. */
    __tm_result.tm_wday = (int)((days % 7L + 11L) % 7L);
    days += 719468L;
    era = (days >= 0 ? days : days - 146096L) / 146097L;
    doe = days - era * 146097L;
    yoe = (doe - doe / 1460L + doe / 36524L - doe / 146096L) / 365L;
    y = yoe + era * 400L;
    doy = doe - (365L * yoe + yoe / 4L - yoe / 100L);
    mp = (5L * doy + 2L) / 153L;
    __tm_result.tm_mday = (int)(doy - (153L * mp + 2L) / 5L + 1L);
    m = (int)(mp < 10L ? mp + 3L : mp - 9L);
    if (m <= 2)
        y++;
    __tm_result.tm_mon = m - 1;
    __tm_result.tm_year = (int)(y - 1900L);
    /* The day of the year, from 1 January. */
    if (doy >= 306L)
        __tm_result.tm_yday = (int)(doy - 306L);
    else
        __tm_result.tm_yday = (int)(doy + 59L + ((yoe % 4L == 0 && (yoe % 100L != 0 || yoe == 0)) ? 1L : 0L));
    __tm_result.tm_isdst = 0;
    return &__tm_result;
}
