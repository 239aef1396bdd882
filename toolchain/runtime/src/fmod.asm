; Floating-point remainder for compiled C (the % operator on floating operands): Q_FMOD leaves in
; T6..T9 the remainder of the left operand T6..T9 divided by the right operand T2..T5 with the
; quotient rounded toward zero, as fmod does: exact, with the left operand's sign, smaller in
; magnitude than the right operand. An infinite left operand, a zero right operand or an operand
; that is not a number gives a quiet not-a-number; an infinite right operand gives the left
; operand. Zero and subnormal operands and results as in Q_FPACK. Work cells: RH, T2 to T16; the
; operands are used up. [03H] and [04H] are left alone. A procedure, so that the linker finds its
; local section when it follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE
        EXTERN T10:BYTE, T11:BYTE, T12:BYTE, T13:BYTE, T14:BYTE, T15:BYTE, T16:BYTE, RH:BYTE
        EXTERN Q_FUNPK:NEAR, Q_FPACK:NEAR, Q_FPNAN:NEAR, Q_FPZER:NEAR
        PUBLIC Q_FMOD
Q_FMOD_CODE .SECTION 'CODE'
Q_FMOD  PROC
        CALL Q_FUNPK
        SZ T11.0
        JMP Q_FPNAN
        INCA T10
        SNZ [0AH].2
        JMP fmod_lfinite
        JMP Q_FPNAN
fmod_lfinite:
        SNZ T12
        JMP Q_FPNAN             ; by zero
        INCA T12
        SNZ [0AH].2
        JMP fmod_rfinite
        JMP fmod_left           ; by an infinity: the left operand
fmod_rfinite:
        SNZ T10
        JMP fmod_left           ; zero stays
        MOV A,T10
        SUB A,T12
        SNZ [0AH].0
        JMP fmod_left           ; a smaller exponent: the left operand is the remainder
        MOV T13,A               ; one step per place between the exponents; the result has
        MOV A,T12               ; the right operand's exponent before it is normalized
        MOV T10,A
        CLR RH                  ; the remainder: RH, T8, T7, T6
fmod_step:
        MOV A,T6
        SUB A,T2
        MOV T14,A
        MOV A,T7
        SBC A,T3
        MOV T15,A
        MOV A,T8
        SBC A,T4
        MOV T16,A
        MOV A,RH
        SBC A,0
        SNZ [0AH].0
        JMP fmod_next
        MOV RH,A                ; the right mantissa went: keep the difference
        MOV A,T14
        MOV T6,A
        MOV A,T15
        MOV T7,A
        MOV A,T16
        MOV T8,A
fmod_next:
        SNZ T13
        JMP fmod_done
        CLR [0AH].0
        RLC T6
        RLC T7
        RLC T8
        RLC RH
        DEC T13
        JMP fmod_step
fmod_done:
        MOV A,T8
        OR A,T7
        OR A,T6
        SNZ [0AH].2
        JMP fmod_shl
        JMP Q_FPZER             ; divides evenly: a zero of the left operand's sign
fmod_shl:
        SZ T8.7
        JMP fmod_left
        CLR [0AH].0
        RLC T6
        RLC T7
        RLC T8
        DEC T10
        SNZ [0AH].2
        JMP fmod_shl
fmod_left:
        CLR T11
        CLR T12
        JMP Q_FPACK
Q_FMOD  ENDP
        END
