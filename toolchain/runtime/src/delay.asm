; The short delays of compiled C: a call of __DELAYk (k = 0 to 3) takes k + 4 instruction cycles
; with the CALL, so that _delay(n) for n = 4 to 7 is the call alone. Each entry is one NOP longer
; than the next and falls into it. Procedures, so that the linker finds each one's local section
; when it follows the calls of a compiled function.
        PUBLIC __DELAY0, __DELAY1, __DELAY2, __DELAY3
__DELAY_CODE .SECTION 'CODE'
__DELAY3 PROC
        NOP                     ; into __DELAY2
__DELAY3 ENDP
__DELAY2 PROC
        NOP                     ; into __DELAY1
__DELAY2 ENDP
__DELAY1 PROC
        NOP                     ; into __DELAY0
__DELAY1 ENDP
__DELAY0 PROC
        RET
__DELAY0 ENDP
        END
