/* The command reader of the demo: a command line held in data memory. */
#ifndef UTIL_H
#define UTIL_H

#include <stdbool.h>
#include <stdint.h>

/* Reads "SET <number>" in any case; true with the number in *value, false for any other line. */
bool parse_setting(char *line, int16_t *value);
/* The sum of n bytes, modulo 256. */
uint8_t checksum(const uint8_t *data, uint8_t n);

#endif
