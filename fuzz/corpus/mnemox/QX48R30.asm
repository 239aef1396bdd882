; QX48R30 sample: lights the first LCD segments and counts on port B.
; The LCD memory lies in data bank 1 (140H-15FH): it is written through IAR1 with BP bit 0 set.
; The count runs from a routine in program bank 1, reached with BP bit 5 set for the call.
BP      EQU 04H
MP1     EQU 03H
IAR1    EQU 02H
LCDC    EQU 0FH
PB      EQU 14H
PBC     EQU 15H

CODE    .SECTION AT 0 'CODE'
start:  MOV A, 01H
        MOV [BP], A             ; data bank 1
        MOV A, 40H
        MOV [MP1], A            ; 140H: segment 0
        MOV A, 0FH
        MOV [IAR1], A           ; all four commons of segment 0
        INC [MP1]
        MOV [IAR1], A           ; and of segment 1
        CLR [BP]
        SET [LCDC].0            ; LCD on
        CLR [PBC]               ; port B: outputs
round:  SET [BP].5              ; program bank 1 for the call
        CALL count
        CLR [BP].5
        CLR WDT
        JMP round

BANK1   .SECTION AT 2000H 'CODE'
count:  INC [PB]
        RET
