/* Reads a command line with the C library and shows the setting it gives on port C. */
#include <QX66X50.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "util.h"

const char kCommand[] = "set -42";

char line[16];
char copy[16];
int16_t setting;
uint8_t sum;
bool ok;
bool bad;
uint8_t done;

void main(void)
{
    uint8_t i;
    _pcc = 0;
    memset(line, 0, sizeof line);
    for (i = 0; kCommand[i] != 0; i++)
        line[i] = kCommand[i];
    memcpy(copy, line, sizeof line);
    ok = parse_setting(line, &setting);
    _pc = (uint8_t)abs(setting);
    sum = checksum((const uint8_t *)line, (uint8_t)strlen(line));
    strcpy(copy, line);
    copy[4] = 'Q';
    bad = parse_setting(copy, &setting);
    done = 0xA5;
    for (;;)
        ;
}
