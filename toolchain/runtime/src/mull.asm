; Two-byte multiplication for compiled C: MULL multiplies A (low byte), T4 (high byte) by T2 (low),
; RH (high) and leaves the low 16 bits of the product in T6 (low) and A (high), the same for
; signed and unsigned operands. Work cells: T3, T4 (the multiplicand, shifted up), T5 (the
; product's high byte); T2 and RH are used up. A procedure, so that the linker finds its local
; section when it follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, RH:BYTE
        PUBLIC MULL
MULL_CODE .SECTION 'CODE'
MULL    PROC
        MOV T3,A
        CLR T5
        CLR T6
mull_bit:
        MOV A,T2                ; no multiplier bits left: done
        OR A,RH
        SZ [0AH].2
        JMP mull_done
        CLR [0AH].0
        RRC RH
        RRC T2
        SNZ [0AH].0
        JMP mull_shift
        MOV A,T3
        ADDM A,T6
        MOV A,T4
        ADCM A,T5
mull_shift:
        CLR [0AH].0
        RLC T3
        RLC T4
        JMP mull_bit
mull_done:
        MOV A,T5
        RET
MULL    ENDP
        END
