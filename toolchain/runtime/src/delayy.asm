; The long delays of compiled C: __DELAYYk (k = 0 to 5) with a count q in RH (1 to 256, 0 for 256)
; and a count x in A (0 for 256) takes 1026q + 4x + k instruction cycles, its RET included: k NOPs,
; x passes of four cycles (the last one cycle shorter), one round of 256 passes, then q - 1 more
; rounds of 256 passes with three cycles of counting each. With the loads of RH and A and the CALL, _delay(n) for
; n from 1035 up is the sequence alone. A and RH are used up. Each entry falls into the next;
; procedures, so that the linker finds each one's local section when it follows the calls of a
; compiled function.
        EXTERN RH:BYTE
        PUBLIC __DELAYY0, __DELAYY1, __DELAYY2, __DELAYY3, __DELAYY4, __DELAYY5
__DELAYY_CODE .SECTION 'CODE'
__DELAYY5 PROC
        NOP                     ; into __DELAYY4
__DELAYY5 ENDP
__DELAYY4 PROC
        NOP                     ; into __DELAYY3
__DELAYY4 ENDP
__DELAYY3 PROC
        NOP                     ; into __DELAYY2
__DELAYY3 ENDP
__DELAYY2 PROC
        NOP                     ; into __DELAYY1
__DELAYY2 ENDP
__DELAYY1 PROC
        NOP                     ; into __DELAYY0
__DELAYY1 ENDP
__DELAYY0 PROC
delayy_pass:
        SUB A,1
        SNZ [0AH].2             ; Z: the last of these passes
        JMP delayy_pass
delayy_round:
        SUB A,1                 ; A is 0: 256 passes
        SNZ [0AH].2
        JMP delayy_round
        SDZ RH
        JMP delayy_round
        RET
__DELAYY0 ENDP
        END
