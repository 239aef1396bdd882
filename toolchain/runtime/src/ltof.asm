; Integer to floating point for compiled C: Q_LTOF converts the 4-byte signed integer in T2 (low)
; to T5 (high), Q_WTOF the 2-byte signed integer in T2, T3; both leave the single-precision value
; in T2 (low byte of the fraction) to T5 (sign and high bits of the exponent), rounded to the
; nearest value, ties to even. Work cells: T6 (exponent), T7 (sign). Called with [04H] cleared.
; Procedures, so that the linker finds each routine's local section when it follows the calls of
; a compiled function.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE
        EXTERN Q_NEG4:NEAR
        PUBLIC Q_LTOF, Q_WTOF
Q_LTOF_CODE .SECTION 'CODE'
Q_WTOF  PROC
        CLR T4                  ; sign-extend T3 into T4, T5
        CLR T5
        SNZ T3.7
        JMP Q_LTOF
        SET T4
        SET T5
        JMP Q_LTOF
Q_WTOF  ENDP
Q_LTOF  PROC
        CLR T7
        SZ T5.7
        JMP ltof_negative
ltof_magnitude:
        MOV A,T2
        OR A,T3
        OR A,T4
        OR A,T5
        SNZ [0AH].2
        JMP ltof_nonzero
        RET                     ; 0 converts to +0.0: all four bytes are already clear
ltof_negative:
        SET T7.7
        CALL Q_NEG4
        JMP ltof_magnitude      ; -2147483648 stays 80000000H: as a magnitude it is right
ltof_nonzero:
        MOV A,9EH               ; 127 + 31: the exponent of bit 31
        MOV T6,A
ltof_normalize:
        SZ T5.7
        JMP ltof_round
        CLR [0AH].0
        RLC T2
        RLC T3
        RLC T4
        RLC T5
        DEC T6
        JMP ltof_normalize
ltof_round:                     ; T5..T3 hold the 24 bits kept, T2 the bits shifted out
        SZ T2.7
        JMP ltof_half
        JMP ltof_pack
ltof_half:
        MOV A,T2
        AND A,7FH
        SNZ [0AH].2
        JMP ltof_up             ; above one half
        SNZ T3.0
        JMP ltof_pack           ; exactly one half on an even value: stays
ltof_up:
        INC T3
        SZ [0AH].2
        INC T4
        SZ [0AH].2
        INC T5
        SNZ [0AH].2
        JMP ltof_pack
        SET T5.7                ; the fraction overflowed to 2.0: 1.0 with the next exponent
        INC T6
ltof_pack:
        MOV A,T3
        MOV T2,A
        MOV A,T4
        MOV T3,A
        MOV A,T5
        AND A,7FH
        SZ T6.0
        OR A,80H
        MOV T4,A
        CLR [0AH].0
        RRCA T6
        OR A,T7
        MOV T5,A
        RET
Q_LTOF  ENDP
        END
