; Byte division for compiled C. DIVUI divides the unsigned byte in A by the one in RH, DIVI the
; signed ones; both leave the quotient in A and the remainder in T3. A signed quotient is rounded
; toward zero and the remainder takes the dividend's sign, as in C; -128 / -1 gives -128, the
; quotient's low byte. A divisor of 0 gives the dividend as the remainder and a quotient of all
; ones (1 for a negative signed dividend). Work cells: T2 (the dividend, becoming the
; quotient), T4 (the count), T5 and T6 (the signs, DIVI); RH is used up. Procedures, so that the
; linker finds each one's local section when it follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, RH:BYTE
        PUBLIC DIVUI, DIVI
DIV1_CODE .SECTION 'CODE'
DIVUI   PROC
        MOV T2,A
        CLR T3
        MOV A,8
        MOV T4,A
divui_bit:
        CLR [0AH].0             ; the next dividend bit into the remainder
        RLC T2
        RLC T3
        SZ [0AH].0
        JMP divui_take          ; a ninth remainder bit: it is above the divisor
        MOV A,T3
        SUB A,RH
        SNZ [0AH].0
        JMP divui_next          ; a borrow: the divisor does not go
        MOV T3,A
        SET T2.0
        JMP divui_next
divui_take:
        MOV A,T3
        SUB A,RH
        MOV T3,A
        SET T2.0
divui_next:
        SDZ T4
        JMP divui_bit
        MOV A,T2
        RET
DIVUI   ENDP
DIVI    PROC
        MOV T2,A
        MOV T6,A                ; bit 7: the remainder's sign (the dividend's)
        XOR A,RH
        MOV T5,A                ; bit 7: the quotient's sign
        SNZ T6.7
        JMP divi_divisor
        CPL T2
        INC T2
divi_divisor:
        SNZ RH.7
        JMP divi_divide
        CPL RH
        INC RH
divi_divide:
        MOV A,T2
        CALL DIVUI
        SNZ T5.7
        JMP divi_remainder
        CPL T2
        INC T2
divi_remainder:
        SNZ T6.7
        JMP divi_done
        CPL T3
        INC T3
divi_done:
        MOV A,T2
        RET
DIVI    ENDP
        END
