; The medium delays of compiled C: __DELAYXk (k = 0 to 6) with a count x in A (0 for 256) takes
; 4x + k + 1 instruction cycles, its RET included: k NOPs, then x passes of four cycles, the last
; one cycle shorter. With the MOV A,x and the CALL, _delay(n) for n = 8 to 1034 is the sequence
; alone. A is used up. Each entry falls into the next; procedures, so that the linker finds each
; one's local section when it follows the calls of a compiled function.
        PUBLIC __DELAYX0, __DELAYX1, __DELAYX2, __DELAYX3, __DELAYX4, __DELAYX5, __DELAYX6
__DELAYX_CODE .SECTION 'CODE'
__DELAYX6 PROC
        NOP                     ; into __DELAYX5
__DELAYX6 ENDP
__DELAYX5 PROC
        NOP                     ; into __DELAYX4
__DELAYX5 ENDP
__DELAYX4 PROC
        NOP                     ; into __DELAYX3
__DELAYX4 ENDP
__DELAYX3 PROC
        NOP                     ; into __DELAYX2
__DELAYX3 ENDP
__DELAYX2 PROC
        NOP                     ; into __DELAYX1
__DELAYX2 ENDP
__DELAYX1 PROC
        NOP                     ; into __DELAYX0
__DELAYX1 ENDP
__DELAYX0 PROC
delayx_pass:
        SUB A,1
        SNZ [0AH].2             ; Z: the last pass
        JMP delayx_pass
        RET
__DELAYX0 ENDP
        END
