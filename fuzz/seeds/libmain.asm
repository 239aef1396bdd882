; The object that the library target links against its input: it calls a routine that only a
; library module holds.
        EXTERN helper : NEAR
        PUBLIC start
CODE    .SECTION AT 0 'CODE'
start:  CALL helper
        JMP start
