; Four-byte multiplication for compiled C: MULL4 multiplies T3 (low byte) to T6 (high byte) by
; T2, RH, RM, RU (low to high) and leaves the low 32 bits of the product in T7 (low) to T10
; (high), the same for signed and unsigned operands. The operands are used up: T3 to T6 are
; shifted up, T2 to RU down. A procedure, so that the linker finds its local section when it
; follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE, T10:BYTE
        EXTERN RH:BYTE, RM:BYTE, RU:BYTE
        PUBLIC MULL4
MULL4_CODE .SECTION 'CODE'
MULL4   PROC
        CLR T7
        CLR T8
        CLR T9
        CLR T10
mull4_bit:
        MOV A,T2                ; no multiplier bits left: done
        OR A,RH
        OR A,RM
        OR A,RU
        SNZ [0AH].2
        JMP mull4_step
        RET
mull4_step:
        CLR [0AH].0
        RRC RU
        RRC RM
        RRC RH
        RRC T2
        SNZ [0AH].0
        JMP mull4_shift
        MOV A,T3
        ADDM A,T7
        MOV A,T4
        ADCM A,T8
        MOV A,T5
        ADCM A,T9
        MOV A,T6
        ADCM A,T10
mull4_shift:
        CLR [0AH].0
        RLC T3
        RLC T4
        RLC T5
        RLC T6
        JMP mull4_bit
MULL4   ENDP
        END
