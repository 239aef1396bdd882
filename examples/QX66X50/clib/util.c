#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "util.h"

/* The keyword lies in program memory: a library function takes data-memory pointers only, so it
   is copied into a data array first. */
const char kSet[] = "SET ";

bool parse_setting(char *line, int16_t *value)
{
    char key[sizeof kSet];
    char *p;
    uint8_t i;
    for (i = 0; i < sizeof kSet; i++)
        key[i] = kSet[i];
    for (p = line; *p != 0; p++)
        *p = (char)toupper(*p);
    if (strncmp(line, key, strlen(key)) != 0)
        return false;
    p = line + strlen(key);
    if (*p == '-' || *p == '+')
        p++;
    if (!isdigit(*p))
        return false;
    *value = (int16_t)atoi(line + strlen(key));
    return true;
}

uint8_t checksum(const uint8_t *data, uint8_t n)
{
    uint8_t sum;
    sum = 0;
    while (n != 0) {
        sum += *data;
        data++;
        n--;
    }
    return sum;
}
