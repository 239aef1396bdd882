L; Directives, operators and messages of the assembly language on QX48C10.
        EXTERN far : NEAR, fb : BYTE
        PUBLIC start, buf
K6      EQU 6
KS      EQU 3 + 4
#define KD 12h
STEP    MACRO a, b
        LOCAL again
again:  MOV A, a + b
        JMP again
        ENDM
        RAMBANK 0 DATA1
DATA1   .SECTION 'DATA'
buf     DB 4 DUP (?)
w1      DW 1234h
f0      DBIT
f1      DBIT
lb      LABEL BYTE
CODE    .SECTION AT 0 'CODE'
start:  MOV A, K6 * KS and 0FFh
        MOV A, 6 xor 1 or 8
        MOV A, not 1 and 1
        MOV A, HIGH 1234h + LOW_NIBBLE 0Fh
        MOV A, BANK buf
        MOV A, OFFSET buf[2]
        MOV A, '\n' + 'A' - '\x41' + '\101'
        MOV A, DV
        DC DA, later - start, $ + 1, 1010b, 17o, 99d, 0ABh
        DC 'text', 1 shl 3, -8 shr 1, 7 mod 3, 1 << 2 + 1, (1 + 2) * 3
        STEP 1, 2
        STEP 3
$1:     JMP $1
        IF DEFINED K6 and K6 == 6
        ORG 40h
        ELSEIF 1
        NOP
        ELSE
        NOP
        ENDIF
        IFB
        IFNB x
        ENDIF
        ENDIF
        IFDEF KD
        IFNDEF nothing
        MESSAGE 'from pass two'
        ENDIF
        ENDIF
sub     PROC
        LOCAL t DB 1
        CALL far
        RET
sub     ENDP
later:  NOP
        PAGE 20
        .LIST
        .LISTMACRO
#line 100 "demo.c"
#pragma debug scope 1 0
        END
