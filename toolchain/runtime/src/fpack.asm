; Shared steps of the floating-point routines of compiled C (single precision: bit 31 the sign,
; bits 30-23 the biased exponent, bits 22-0 the fraction; bytes low first). Values whose exponent
; field is 0 (zero and the subnormal values) count as zero, and a result below the smallest
; normal magnitude becomes a zero of its sign. They use only T2 to T12, so that the adding
; routines stay within the cells their callers declare.
;   Q_FUNPK splits the left operand T6..T9 and the right operand T2..T5: the exponents go to T10
;     and T12, the signs stay in bit 7 of T9 and T5 (the other bits cleared), the fractions get
;     their leading 1 in T8 and T4 (cleared for a zero). T11 bit 0 is set when either operand is
;     not a number.
;   Q_FPACK rounds the mantissa T8 (bit 7 the leading 1), T7, T6 with the bits below it in T11
;     (bit 0 also standing for any lower bits) to the nearest value, ties to even, and packs it
;     with the exponent T12:T10 (16 bits, two's complement) and the sign in T9 bit 7 into T6..T9;
;     an exponent above 254 gives the infinity, one below 1 the zero of that sign.
;   Q_FPINF, Q_FPZER and Q_FPNAN leave the infinity or zero of the sign in T9 bit 7, or a quiet
;     not-a-number, in T6..T9.
; Procedures, so that the linker finds their local section when it follows the calls.
        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE
        EXTERN T10:BYTE, T11:BYTE, T12:BYTE
        PUBLIC Q_FUNPK, Q_FPACK, Q_FPINF, Q_FPZER, Q_FPNAN
Q_FPACK_CODE .SECTION 'CODE'
Q_FUNPK PROC
        RLCA T8                 ; carry = the exponent's low bit
        RLCA T9
        MOV T10,A               ; the left exponent
        MOV A,T9
        AND A,80H
        MOV T9,A
        RLCA T4
        RLCA T5
        MOV T12,A               ; the right exponent
        MOV A,T5
        AND A,80H
        MOV T5,A
        CLR T11
        SNZ T10
        JMP funpk_lzero
        INCA T10
        SNZ [0AH].2
        JMP funpk_lnorm
        MOV A,T8                ; exponent 255 with a fraction: not a number
        AND A,7FH
        OR A,T7
        OR A,T6
        SNZ [0AH].2
        SET T11.0
funpk_lnorm:
        SET T8.7
        JMP funpk_right
funpk_lzero:
        CLR T6
        CLR T7
        CLR T8
funpk_right:
        SNZ T12
        JMP funpk_rzero
        INCA T12
        SNZ [0AH].2
        JMP funpk_rnorm
        MOV A,T4
        AND A,7FH
        OR A,T3
        OR A,T2
        SNZ [0AH].2
        SET T11.0
funpk_rnorm:
        SET T4.7
        RET
funpk_rzero:
        CLR T2
        CLR T3
        CLR T4
        RET
Q_FUNPK ENDP
Q_FPACK PROC
        SNZ T11.7
        JMP fpack_range         ; below one half: the bits go
        MOV A,T11
        AND A,7FH
        SNZ [0AH].2
        JMP fpack_up            ; above one half
        SNZ T6.0
        JMP fpack_range         ; exactly one half on an even mantissa: it stays
fpack_up:
        INC T6
        SZ [0AH].2
        INC T7
        SZ [0AH].2
        INC T8
        SNZ [0AH].2
        JMP fpack_range
        SET T8.7                ; the mantissa overflowed to 2.0: 1.0 with the next exponent
        INC T10
        SZ [0AH].2
        INC T12
fpack_range:
        SZ T12.7
        JMP Q_FPZER             ; below 0
        SZ T12
        JMP Q_FPINF             ; 256 or more
        SNZ T10
        JMP Q_FPZER
        INCA T10
        SZ [0AH].2
        JMP Q_FPINF             ; 255
        MOV A,T8
        AND A,7FH
        SZ T10.0
        OR A,80H
        MOV T8,A
        CLR [0AH].0
        RRCA T10
        SZ T9.7
        OR A,80H
        MOV T9,A
        RET
Q_FPACK ENDP
Q_FPINF PROC
        MOV A,T9
        OR A,7FH
        MOV T9,A
        MOV A,80H
        MOV T8,A
        CLR T7
        CLR T6
        RET
Q_FPINF ENDP
Q_FPZER PROC
        MOV A,T9
        AND A,80H
        MOV T9,A
        CLR T8
        CLR T7
        CLR T6
        RET
Q_FPZER ENDP
Q_FPNAN PROC
        MOV A,7FH
        MOV T9,A
        MOV A,0C0H
        MOV T8,A
        CLR T7
        CLR T6
        RET
Q_FPNAN ENDP
        END
