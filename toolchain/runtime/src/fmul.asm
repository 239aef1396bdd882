; Floating-point multiplication for compiled C: Q_FMUL multiplies the left operand T6..T9 by the
; right operand T2..T5 and leaves the product in T13..T16, rounded to the nearest value, ties to
; even. Zero times an infinity, or an operand that is not a number, gives a quiet not-a-number.
; Zero and subnormal operands and results as in Q_FPACK. Work cells: RH, T2 to T16; the operands
; are used up. [03H] and [04H] are left alone. A procedure, so that the linker finds its local
; section when it follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE
        EXTERN T10:BYTE, T11:BYTE, T12:BYTE, T13:BYTE, T14:BYTE, T15:BYTE, T16:BYTE
        EXTERN Q_FUNPK:NEAR, Q_FPACK:NEAR, Q_FPNAN:NEAR, Q_FPINF:NEAR, Q_FPZER:NEAR
        PUBLIC Q_FMUL
Q_FMUL_CODE .SECTION 'CODE'
Q_FMUL  PROC
        CALL Q_FUNPK
        SZ T11.0
        JMP fmul_nan
        MOV A,T5
        XORM A,T9               ; the product's sign
        INCA T10
        SZ [0AH].2
        JMP fmul_linf
        INCA T12
        SZ [0AH].2
        JMP fmul_rinf
        SNZ T10
        JMP fmul_zero
        SNZ T12
        JMP fmul_zero
        MOV A,T12               ; the exponent: left + right - 127, in T12:T10
        ADDM A,T10
        CLR T12
        RLC T12
        MOV A,T10
        SUB A,7FH
        MOV T10,A
        MOV A,T12
        SBC A,0
        MOV T12,A
        CLR T13                 ; 24 steps: the product builds up in T15, T14, T13 and
        CLR T14                 ; the multiplier's bytes T4, T3, T2
        CLR T15
        MOV A,24
        MOV T16,A
fmul_step:
        CLR [0AH].0
        SNZ T2.0
        JMP fmul_shift
        MOV A,T6
        ADDM A,T13
        MOV A,T7
        ADCM A,T14
        MOV A,T8
        ADCM A,T15
fmul_shift:
        RRC T15
        RRC T14
        RRC T13
        RRC T4
        RRC T3
        RRC T2
        SDZ T16
        JMP fmul_step
        SZ T15.7
        JMP fmul_high
        CLR [0AH].0             ; a product below 2.0: one place left
        RLC T2
        RLC T3
        RLC T4
        RLC T13
        RLC T14
        RLC T15
        JMP fmul_pack
fmul_high:
        INC T10
        SZ [0AH].2
        INC T12
fmul_pack:
        MOV A,T15
        MOV T8,A
        MOV A,T14
        MOV T7,A
        MOV A,T13
        MOV T6,A
        MOV A,T4
        MOV T11,A
        MOV A,T3
        OR A,T2
        SNZ [0AH].2
        SET T11.0
        CALL Q_FPACK
        JMP fmul_out
fmul_linf:
        SNZ T12
        JMP fmul_nan
        JMP fmul_inf
fmul_rinf:
        SNZ T10
        JMP fmul_nan
fmul_inf:
        CALL Q_FPINF
        JMP fmul_out
fmul_zero:
        CALL Q_FPZER
        JMP fmul_out
fmul_nan:
        CALL Q_FPNAN
fmul_out:
        MOV A,T6
        MOV T13,A
        MOV A,T7
        MOV T14,A
        MOV A,T8
        MOV T15,A
        MOV A,T9
        MOV T16,A
        RET
Q_FMUL  ENDP
        END
