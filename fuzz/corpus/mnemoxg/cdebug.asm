L; The C compilers' kind of source for mnemoxg on QX48C10: #line, the debug pragmas, RAM_BANK,
; constant data, packed bytes, a CROM table and a dummy procedure.
#pragma translator kcc "4.1"
#line 1 "demo.c"
        EXTERN _far : NEAR
DATA0   .SECTION 'DATA'
_var    DB 0
_flag   DBIT
_word   DW 0
ROM0    .SECTION 'CROM'
_tab    DC 1, 2, 'AB'
        DW 1234h, OFFSET _var
CODE0   .SECTION 'CODE'
#pragma debug scope 1 0
#pragma debug variable 5 1 _var "v" 4
#pragma debug struct_begin 40 "pt"
#pragma debug field 1 3 300 "x"
#pragma debug field 21 4 2 5 "bits"
#pragma debug struct_end
#pragma debug array 12 3 10 0
#pragma debug pointer 44 300 0
_main   PROC
#line 3 "demo.c"
        MOV A, RAM_BANK _var
        MOV A, BANK [2345h] + OFFSET [10h][4]
        MOV A, 1 << 2 + 1 or 0x1b xor 010
        MOV A, ! 1 < 2 and 0b101
        DB 1, 2, 3
        DC $, _tab, _main
        CALL _far
        RET
_main   ENDP
@dummy1 PROC
        NOP
@dummy1 ENDP
#pragma debug scope 2 1
        END
