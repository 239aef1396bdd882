; Negation of the 4-byte integer in T2 (low) to T5 (high), in place (two's complement), for the
; conversion routines of compiled C. Called with [04H] cleared; a procedure, as they are.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE
        PUBLIC Q_NEG4
Q_NEG4_CODE .SECTION 'CODE'
Q_NEG4  PROC
        CPL T2
        CPL T3
        CPL T4
        CPL T5
        INC T2                  ; + 1, carried on while a byte wraps to 0
        SZ [0AH].2
        INC T3
        SZ [0AH].2
        INC T4
        SZ [0AH].2
        INC T5
        RET
Q_NEG4  ENDP
        END
