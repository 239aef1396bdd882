; A library module: the routine the fixed object calls, and a byte of data.
        PUBLIC helper, hcount
DATA    .SECTION 'DATA'
hcount  DB ?
CODE    .SECTION 'CODE'
helper: INC hcount
        RET
