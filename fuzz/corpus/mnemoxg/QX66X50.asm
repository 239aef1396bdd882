; QX66X50 sample (extended core): fills a table in data bank 2 through IAR2 and adds it up.
; MP2H:MP2L address the whole data memory; the sum ends in 60H and on port C.
MP2L    EQU 0DH
MP2H    EQU 0EH
IAR2    EQU 0CH
PORTC   EQU 16H
PORTCC  EQU 17H
SUM     EQU 60H
N       EQU 61H

CODE    .SECTION AT 0 'CODE'
start:  CLR [PORTCC]            ; port C: outputs
        MOV A, 02H
        MOV [MP2H], A           ; bank 2
        MOV A, 60H
        MOV [MP2L], A           ; 260H
        MOV A, 08H
        MOV [N], A
fill:   MOV A, [N]
        MOV [IAR2], A           ; 8, 7, ... 1
        INC [MP2L]
        SDZ [N]
        JMP fill

        CLR [SUM]
        MOV A, 60H
        MOV [MP2L], A
        MOV A, 08H
        MOV [N], A
sumup:  MOV A, [IAR2]
        ADDM A, [SUM]
        INC [MP2L]
        SDZ [N]
        JMP sumup
        MOV A, [SUM]
        MOV [PORTC], A          ; 36 = 24H
stop:   CLR WDT
        JMP stop
