; QX48R30 LCD sample: shows "2026" on the four digits of digits.lcd.
; Digit n uses segments 2n and 2n+1 (LCD bytes 140H + 2n and 141H + 2n); its seven bars are
;   segment 2n:   COM 0 a (top), COM 1 b (upper right), COM 2 c (lower right), COM 3 d (bottom)
;   segment 2n+1: COM 0 e (lower left), COM 1 f (upper left), COM 2 g (middle)
; so a digit is two bytes: 2 = 0BH, 05H; 0 = 0FH, 03H; 6 = 0DH, 07H.
BP      EQU 04H
MP1     EQU 03H
IAR1    EQU 02H
LCDC    EQU 0FH

CODE    .SECTION AT 0 'CODE'
start:  MOV A, 01H
        MOV [BP], A             ; data bank 1: the LCD memory
        MOV A, 40H
        MOV [MP1], A
        MOV A, 0BH              ; digit 0: 2
        MOV [IAR1], A
        INC [MP1]
        MOV A, 05H
        MOV [IAR1], A
        INC [MP1]
        MOV A, 0FH              ; digit 1: 0
        MOV [IAR1], A
        INC [MP1]
        MOV A, 03H
        MOV [IAR1], A
        INC [MP1]
        MOV A, 0BH              ; digit 2: 2
        MOV [IAR1], A
        INC [MP1]
        MOV A, 05H
        MOV [IAR1], A
        INC [MP1]
        MOV A, 0DH              ; digit 3: 6
        MOV [IAR1], A
        INC [MP1]
        MOV A, 07H
        MOV [IAR1], A
        CLR [BP]
        SET [LCDC].0            ; LCD on
shown:  CLR WDT
        JMP shown
