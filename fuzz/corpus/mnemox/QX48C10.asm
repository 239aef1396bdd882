; QX48C10 sample: counts on port A.
; The counter byte at 40H goes up by one in each round and is shown on the port A latch; a
; subroutine stands in for the work a real program would do between two rounds.
PA      EQU 12H
PAC     EQU 13H
COUNT   EQU 40H

CODE    .SECTION AT 0 'CODE'
start:  MOV A, 00H
        MOV [PAC], A            ; port A: all pins outputs
        CLR [COUNT]
round:  INC [COUNT]
        MOV A, [COUNT]
        MOV [PA], A
        CALL pause
        CLR WDT
        JMP round

pause:  MOV A, 10H
        MOV [41H], A
again:  SDZ [41H]
        JMP again
        RET
