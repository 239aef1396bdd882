; Byte multiplication for compiled C: MULI leaves in A the low byte of A times T2, which is the
; same for signed and unsigned operands. Work cells: RH (the multiplicand, shifted up), RM (the
; product); T2 is used up. A procedure, so that the linker finds its local section when it follows
; the calls of a compiled function.
        EXTERN T2:BYTE, RH:BYTE, RM:BYTE
        PUBLIC MULI
MULI_CODE .SECTION 'CODE'
MULI    PROC
        MOV RH,A
        CLR RM
muli_bit:
        SZ T2                   ; no multiplier bits left: done
        JMP muli_step
        MOV A,RM
        RET
muli_step:
        CLR [0AH].0
        RRC T2
        MOV A,RH
        SZ [0AH].0
        ADDM A,RM
        CLR [0AH].0
        RLC RH
        JMP muli_bit
MULI    ENDP
        END
