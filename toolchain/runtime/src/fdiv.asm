; Floating-point division for compiled C: Q_FDIV divides the left operand T6..T9 by the right
; operand T2..T5 and leaves the quotient in T13..T16, rounded to the nearest value, ties to even.
; A value other than zero divided by zero gives the infinity of the quotient's sign; zero by
; zero, an infinity by an infinity, or an operand that is not a number a quiet not-a-number.
; Zero and subnormal operands and results as in Q_FPACK. Work cells: RH, T2 to T16; the operands
; are used up. [03H] and [04H] are left alone. A procedure, so that the linker finds its local
; section when it follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE
        EXTERN T10:BYTE, T11:BYTE, T12:BYTE, T13:BYTE, T14:BYTE, T15:BYTE, T16:BYTE, RH:BYTE
        EXTERN Q_FUNPK:NEAR, Q_FPACK:NEAR, Q_FPNAN:NEAR, Q_FPINF:NEAR, Q_FPZER:NEAR
        PUBLIC Q_FDIV
Q_FDIV_CODE .SECTION 'CODE'
Q_FDIV  PROC
        CALL Q_FUNPK
        SZ T11.0
        JMP fdiv_nan
        MOV A,T5
        XORM A,T9               ; the quotient's sign
        INCA T10
        SZ [0AH].2
        JMP fdiv_linf
        INCA T12
        SZ [0AH].2
        JMP fdiv_zero           ; a finite value by an infinity
        SNZ T12
        JMP fdiv_rzero
        SNZ T10
        JMP fdiv_zero
        MOV A,T10               ; the exponent: left - right + 127, in T12:T10
        SUB A,T12
        MOV T10,A
        CLR T12
        SNZ [0AH].0
        SET T12
        MOV A,T10
        ADD A,7FH
        MOV T10,A
        SZ [0AH].0
        INC T12
        CLR RH                  ; the remainder: RH, T8, T7, T6
        MOV A,T6
        SUB A,T2
        MOV A,T7
        SBC A,T3
        MOV A,T8
        SBC A,T4
        SZ [0AH].0
        JMP fdiv_start
        CLR [0AH].0             ; a left mantissa below the right one: one place left and
        RLC T6                  ; the exponent one lower, so that the quotient starts at 1
        RLC T7
        RLC T8
        RLC RH
        MOV A,T10
        SUB A,1
        MOV T10,A
        MOV A,T12
        SBC A,0
        MOV T12,A
fdiv_start:
        MOV A,32                ; 32 quotient bits into T16, T15, T14, T13: 24 for the
        MOV T11,A               ; mantissa, 8 for the rounding
fdiv_step:
        MOV A,T6
        SUB A,T2
        MOV T6,A
        MOV A,T7
        SBC A,T3
        MOV T7,A
        MOV A,T8
        SBC A,T4
        MOV T8,A
        MOV A,RH
        SBC A,0
        MOV RH,A
        SZ [0AH].0
        JMP fdiv_bit
        MOV A,T2                ; it did not go: the remainder back, a 0 bit
        ADDM A,T6
        MOV A,T3
        ADCM A,T7
        MOV A,T4
        ADCM A,T8
        MOV A,0
        ADCM A,RH
        CLR [0AH].0
fdiv_bit:
        RLC T13
        RLC T14
        RLC T15
        RLC T16
        CLR [0AH].0
        RLC T6
        RLC T7
        RLC T8
        RLC RH
        SDZ T11
        JMP fdiv_step
        MOV A,T6                ; a remainder left over stands in bit 0 of the rounding bits
        OR A,T7
        OR A,T8
        OR A,RH
        MOV A,T13
        MOV T11,A
        SNZ [0AH].2
        SET T11.0
        MOV A,T14
        MOV T6,A
        MOV A,T15
        MOV T7,A
        MOV A,T16
        MOV T8,A
        CALL Q_FPACK
        JMP fdiv_out
fdiv_linf:
        INCA T12                ; an infinity by an infinity is not a number
        SNZ [0AH].2
        JMP fdiv_inf
        JMP fdiv_nan
fdiv_rzero:
        SNZ T10
        JMP fdiv_nan
fdiv_inf:
        CALL Q_FPINF
        JMP fdiv_out
fdiv_zero:
        CALL Q_FPZER
        JMP fdiv_out
fdiv_nan:
        CALL Q_FPNAN
fdiv_out:
        MOV A,T6
        MOV T13,A
        MOV A,T7
        MOV T14,A
        MOV A,T8
        MOV T15,A
        MOV A,T9
        MOV T16,A
        RET
Q_FDIV  ENDP
        END
