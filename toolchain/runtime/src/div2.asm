; Two-byte division for compiled C. DIVUL divides the unsigned A (low byte), T6 (high byte) by T2
; (low), RH (high), DIVL the signed ones; both leave the quotient in A (low), T6 (high) and the
; remainder in T5 (low), T4 (high). A signed quotient is rounded toward zero and the remainder
; takes the dividend's sign, as in C; -32768 / -1 gives -32768. A divisor of 0 gives the dividend
; as the remainder and a quotient of all ones (1 for a negative signed dividend). Work cells: T7
; (the dividend's low byte, becoming the quotient's), T3, T8 (the count), T9 and T10 (the signs,
; DIVL); T2 and RH are used up. Procedures, so that the linker finds each one's local section
; when it follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE, T10:BYTE
        EXTERN RH:BYTE
        PUBLIC DIVUL, DIVL
DIV2_CODE .SECTION 'CODE'
DIVUL   PROC
        MOV T7,A
        CLR T4
        CLR T5
        MOV A,16
        MOV T8,A
divul_bit:
        CLR [0AH].0             ; the next dividend bit into the remainder
        RLC T7
        RLC T6
        RLC T5
        RLC T4
        SZ [0AH].0
        JMP divul_take          ; a 17th remainder bit: it is above the divisor
        MOV A,T5
        SUB A,T2
        MOV T3,A
        MOV A,T4
        SBC A,RH
        SNZ [0AH].0
        JMP divul_next          ; a borrow: the divisor does not go
        MOV T4,A
        MOV A,T3
        MOV T5,A
        SET T7.0
        JMP divul_next
divul_take:
        MOV A,T5
        SUB A,T2
        MOV T5,A
        MOV A,T4
        SBC A,RH
        MOV T4,A
        SET T7.0
divul_next:
        SDZ T8
        JMP divul_bit
        MOV A,T7
        RET
DIVUL   ENDP
DIVL    PROC
        MOV T7,A
        MOV A,T6
        MOV T10,A               ; bit 7: the remainder's sign (the dividend's)
        XOR A,RH
        MOV T9,A                ; bit 7: the quotient's sign
        SNZ T10.7
        JMP divl_divisor
        CPL T7
        CPL T6
        INC T7
        SZ [0AH].2
        INC T6
divl_divisor:
        SNZ RH.7
        JMP divl_divide
        CPL T2
        CPL RH
        INC T2
        SZ [0AH].2
        INC RH
divl_divide:
        MOV A,T7
        CALL DIVUL
        MOV T7,A
        SNZ T9.7
        JMP divl_remainder
        CPL T7
        CPL T6
        INC T7
        SZ [0AH].2
        INC T6
divl_remainder:
        SNZ T10.7
        JMP divl_done
        CPL T5
        CPL T4
        INC T5
        SZ [0AH].2
        INC T4
divl_done:
        MOV A,T7
        RET
DIVL    ENDP
        END
