#line 7 "b.h"
#line 0
# 3 "x"
_12_8 018 0b102 1.5f 'ab' "abc
/* open