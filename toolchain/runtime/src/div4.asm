; Four-byte division for compiled C. DIVUL4 divides the unsigned T2, RH, RM, RU (low byte to high)
; by T3 to T6 (low to high), DIVL4 the signed ones; both leave the quotient in T2, RH, RM, RU and
; the remainder in T7 to T10. A signed quotient is rounded toward zero and the remainder takes the
; dividend's sign, as in C; -2147483648 / -1 gives -2147483648. A divisor of 0 gives the dividend
; as the remainder and a quotient of all ones (1 for a negative signed dividend). Work cells: T11
; (the count), T12 and T13 (the signs, DIVL4); the divisor is used up by DIVL4. Procedures, so
; that the linker finds each one's local section when it follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE, T10:BYTE
        EXTERN T11:BYTE, T12:BYTE, T13:BYTE, RH:BYTE, RM:BYTE, RU:BYTE
        PUBLIC DIVUL4, DIVL4
DIV4_CODE .SECTION 'CODE'
DIVUL4  PROC
        CLR T7
        CLR T8
        CLR T9
        CLR T10
        MOV A,32
        MOV T11,A
divul4_bit:
        CLR [0AH].0             ; the next dividend bit into the remainder
        RLC T2
        RLC RH
        RLC RM
        RLC RU
        RLC T7
        RLC T8
        RLC T9
        RLC T10
        SZ [0AH].0
        JMP divul4_take         ; a 33rd remainder bit: it is above the divisor
        MOV A,T7
        SUB A,T3
        MOV T7,A
        MOV A,T8
        SBC A,T4
        MOV T8,A
        MOV A,T9
        SBC A,T5
        MOV T9,A
        MOV A,T10
        SBC A,T6
        MOV T10,A
        SZ [0AH].0
        JMP divul4_goes
        MOV A,T3
        ADDM A,T7
        MOV A,T4
        ADCM A,T8
        MOV A,T5
        ADCM A,T9
        MOV A,T6
        ADCM A,T10
        JMP divul4_next         ; a borrow: the divisor did not go, the remainder is back
divul4_take:
        MOV A,T7
        SUB A,T3
        MOV T7,A
        MOV A,T8
        SBC A,T4
        MOV T8,A
        MOV A,T9
        SBC A,T5
        MOV T9,A
        MOV A,T10
        SBC A,T6
        MOV T10,A
divul4_goes:
        SET T2.0
divul4_next:
        SDZ T11
        JMP divul4_bit
        RET
DIVUL4  ENDP
DIVL4   PROC
        MOV A,RU
        MOV T13,A               ; bit 7: the remainder's sign (the dividend's)
        XOR A,T6
        MOV T12,A               ; bit 7: the quotient's sign
        SNZ T13.7
        JMP divl4_divisor
        CPL T2
        CPL RH
        CPL RM
        CPL RU
        INC T2
        SZ [0AH].2
        INC RH
        SZ [0AH].2
        INC RM
        SZ [0AH].2
        INC RU
divl4_divisor:
        SNZ T6.7
        JMP divl4_divide
        CPL T3
        CPL T4
        CPL T5
        CPL T6
        INC T3
        SZ [0AH].2
        INC T4
        SZ [0AH].2
        INC T5
        SZ [0AH].2
        INC T6
divl4_divide:
        CALL DIVUL4
        SNZ T12.7
        JMP divl4_remainder
        CPL T2
        CPL RH
        CPL RM
        CPL RU
        INC T2
        SZ [0AH].2
        INC RH
        SZ [0AH].2
        INC RM
        SZ [0AH].2
        INC RU
divl4_remainder:
        SNZ T13.7
        RET
        CPL T7
        CPL T8
        CPL T9
        CPL T10
        INC T7
        SZ [0AH].2
        INC T8
        SZ [0AH].2
        INC T9
        SZ [0AH].2
        INC T10
        RET
DIVL4   ENDP
        END
