; Floating-point addition and subtraction for compiled C: Q_FADD adds the right operand T2..T5 to
; the left operand T6..T9, Q_FSUB subtracts it; both leave the sum or difference in T6..T9,
; rounded to the nearest value, ties to even. An exact difference of zero is +0, the sum of two
; -0 is -0; an infinity minus itself, or any operand that is not a number, gives a quiet
; not-a-number. Zero and subnormal operands and results as in Q_FPACK. Work cells: RH, T2 to
; T12; the operands are used up. Called with [04H] cleared or at the bank of an operand: [03H]
; and [04H] are left alone. Procedures, so that the linker finds the local section when it
; follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE
        EXTERN T10:BYTE, T11:BYTE, T12:BYTE, RH:BYTE
        EXTERN Q_FUNPK:NEAR, Q_FPACK:NEAR, Q_FPNAN:NEAR
        PUBLIC Q_FADD, Q_FSUB
Q_FADD_CODE .SECTION 'CODE'
Q_FSUB  PROC
        MOV A,80H
        XORM A,T5               ; a - b is a + (-b)
        JMP Q_FADD
Q_FSUB  ENDP
Q_FADD  PROC
        CALL Q_FUNPK
        SZ T11.0
        JMP Q_FPNAN
        INCA T10
        SZ [0AH].2
        JMP fadd_linf
        INCA T12
        SZ [0AH].2
        JMP fadd_right          ; a finite value plus an infinity: the infinity
        SNZ T12
        JMP fadd_rzero
        SNZ T10
        JMP fadd_right          ; zero plus a value: the value
        MOV A,T10               ; the larger exponent to the left
        SUB A,T12
        SZ [0AH].0
        JMP fadd_ordered
        MOV A,T2
        MOV RH,A
        MOV A,T6
        MOV T2,A
        MOV A,RH
        MOV T6,A
        MOV A,T3
        MOV RH,A
        MOV A,T7
        MOV T3,A
        MOV A,RH
        MOV T7,A
        MOV A,T4
        MOV RH,A
        MOV A,T8
        MOV T4,A
        MOV A,RH
        MOV T8,A
        MOV A,T5
        MOV RH,A
        MOV A,T9
        MOV T5,A
        MOV A,RH
        MOV T9,A
        MOV A,T12
        MOV RH,A
        MOV A,T10
        MOV T12,A
        MOV A,RH
        MOV T10,A
fadd_ordered:
        MOV A,T10
        SUB A,T12
        MOV T12,A               ; the distance between the exponents
        CLR T11                 ; the bits below each mantissa: T11 left, RH right
        CLR RH
        SUB A,26
        SNZ [0AH].0
        JMP fadd_align
        CLR T2                  ; 26 places or more: the right operand only counts as a trace
        CLR T3
        CLR T4
        MOV A,1
        MOV RH,A
        JMP fadd_aligned
fadd_align:
        SNZ T12
        JMP fadd_aligned
fadd_shift:
        CLR [0AH].0
        RRC T4
        RRC T3
        RRC T2
        RRC RH
        SZ [0AH].0
        SET RH.0                ; a bit shifted out stays as a trace in bit 0
        SDZ T12
        JMP fadd_shift
fadd_aligned:
        MOV A,T5
        XOR A,T9
        MOV T12,A
        SZ T12.7
        JMP fadd_differ
        MOV A,RH                ; the same signs: the magnitudes add
        ADDM A,T11
        MOV A,T2
        ADCM A,T6
        MOV A,T3
        ADCM A,T7
        MOV A,T4
        ADCM A,T8
        SNZ [0AH].0
        JMP fadd_round
        RRC T8                  ; a carry out: one place right, the next exponent
        RRC T7
        RRC T6
        RRC T11
        SZ [0AH].0
        SET T11.0
        INC T10
        JMP fadd_round
fadd_differ:
        MOV A,T11               ; different signs: the right magnitude from the left one
        SUB A,RH
        MOV T11,A
        MOV A,T6
        SBC A,T2
        MOV T6,A
        MOV A,T7
        SBC A,T3
        MOV T7,A
        MOV A,T8
        SBC A,T4
        MOV T8,A
        SZ [0AH].0
        JMP fadd_normal
        CPL T11                 ; the right one was larger: negate, its sign
        CPL T6
        CPL T7
        CPL T8
        INC T11
        SZ [0AH].2
        INC T6
        SZ [0AH].2
        INC T7
        SZ [0AH].2
        INC T8
        MOV A,T5
        MOV T9,A
fadd_normal:
        MOV A,T8
        OR A,T7
        OR A,T6
        OR A,T11
        SNZ [0AH].2
        JMP fadd_shl
        CLR T9                  ; they cancel: +0
        CLR T10
        JMP fadd_round
fadd_shl:
        SZ T8.7
        JMP fadd_round
        CLR [0AH].0
        RLC T11
        RLC T6
        RLC T7
        RLC T8
        DEC T10
        SNZ [0AH].2
        JMP fadd_shl
fadd_round:
        CLR T12
        JMP Q_FPACK
fadd_linf:
        INCA T12                ; an infinity plus an infinity of the other sign is not a number
        SNZ [0AH].2
        JMP fadd_left
        MOV A,T5
        XOR A,T9
        SZ [05H].7
        JMP Q_FPNAN
        JMP fadd_left
fadd_rzero:
        SZ T10
        JMP fadd_left
        MOV A,T5                ; zero plus zero: -0 only from two -0
        ANDM A,T9
        JMP fadd_left
fadd_right:
        MOV A,T2
        MOV T6,A
        MOV A,T3
        MOV T7,A
        MOV A,T4
        MOV T8,A
        MOV A,T5
        MOV T9,A
        MOV A,T12
        MOV T10,A
fadd_left:
        CLR T11
        JMP fadd_round
Q_FADD  ENDP
        END
