; Floating point to integer for compiled C: Q_FTOL converts the single-precision value in T2 (low
; byte of the fraction) to T5 (sign and high bits of the exponent) into the 4-byte signed integer
; in T2 (low) to T5 (high), dropping the fraction (toward zero); narrower results are its low
; bytes. Values of magnitude below 1 give 0; exponents up to 2^32 keep their low 32 bits, so
; unsigned results up to 4294967295 come out right. Work cells: T6 (exponent, then a count), T7
; (sign). Called with [04H] cleared. A procedure, so that the linker finds its local section when
; it follows the calls of a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE
        EXTERN Q_NEG4:NEAR
        PUBLIC Q_FTOL
Q_FTOL_CODE .SECTION 'CODE'
Q_FTOL  PROC
        CLR T7
        SZ T5.7
        SET T7.7
        RLCA T4                 ; carry = the exponent's low bit
        RLCA T5                 ; A = the exponent
        MOV T6,A
        SUB A,7FH
        SZ [0AH].0
        JMP ftol_whole
        CLR T2                  ; below 1.0 in magnitude
        CLR T3
        CLR T4
        CLR T5
        RET
ftol_whole:
        SET T4.7                ; the hidden bit: T4..T2 = the 24-bit fraction times 2^23
        CLR T5
        MOV A,T6
        SUB A,96H               ; 127 + 23: exponent of a fraction that is already whole
        SNZ [0AH].0
        JMP ftol_right
        MOV T6,A                ; shift left by exponent - 150
        SZ [0AH].2
        JMP ftol_sign
ftol_left:
        CLR [0AH].0
        RLC T2
        RLC T3
        RLC T4
        RLC T5
        SDZ T6
        JMP ftol_left
        JMP ftol_sign
ftol_right:
        MOV A,96H               ; shift right by 150 - exponent (1 to 23)
        SUB A,T6
        MOV T6,A
ftol_shift:
        CLR [0AH].0
        RRC T5
        RRC T4
        RRC T3
        RRC T2
        SDZ T6
        JMP ftol_shift
ftol_sign:
        SNZ T7.7
        RET
        JMP Q_NEG4              ; a negative value: its negation returns to the caller
Q_FTOL  ENDP
        END
