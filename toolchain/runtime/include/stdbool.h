/* bool, true and false. A bool is a byte: the bit type must lie in data bank 0. */
#ifndef _STDBOOL_H
#define _STDBOOL_H

#define bool unsigned char
#define true 1
#define false 0
#define __bool_true_false_are_defined 1

#endif
