; QX48R30 key pad sample: reads a 4 x 4 key matrix and shows the number of the key pressed, 0 to
; F, on a seven-segment digit. The peripheral manager's layout keypad.dav wires both to the ports:
;   PB0-PB3  the rows (the key matrix's IN0-IN3): one row at a time is driven to 0
;   PC0-PC3  the columns (OUT0-OUT3): a held key's column follows its row, the others read 1
;   PA0-PA7  the segments a to g and the point (the digit's a to g and ptr): lit at 0
;   PB4      the digit's common (Com0, common anode): held at 1
; Each row is driven for about 1.5 ms, longer than the manager's tick of 1 ms, before its columns
; are read. The digit keeps the key last pressed; KEY holds its number (FFH before the first).
PCL     EQU 06H
STATUS  EQU 0AH
PA      EQU 12H
PAC     EQU 13H
PB      EQU 14H
PBC     EQU 15H
PC      EQU 16H
KEY     EQU 40H
ROW     EQU 41H                 ; the row driven, 0 to 3
DRIVE   EQU 42H                 ; its pattern on port B
COLS    EQU 43H                 ; the columns read, a 0 for a held key
COL     EQU 44H
TEMP    EQU 45H
WAIT    EQU 46H
ROUNDS  EQU 47H

CODE    .SECTION AT 0 'CODE'
start:  CLR [PAC]               ; port A: outputs
        SET [PA]                ; the digit dark
        CLR [PBC]               ; port B: outputs
        SET [PB]                ; no row driven; the common at 1
        SET [KEY]
scan:   CLR [ROW]
        MOV A, 0FEH             ; row 0 at 0
        MOV [DRIVE], A
onerow: MOV A, [DRIVE]
        MOV [PB], A
        CALL settle
        MOV A, [PC]
        OR A, 0F0H              ; only the four columns
        MOV [COLS], A
        CLR [COL]
nextcol:
        SNZ [COLS].0
        JMP found
        RR [COLS]
        INC [COL]
        MOV A, [COL]
        XOR A, 04H
        SNZ [STATUS].2          ; Z: all four columns open
        JMP nextcol
advance:
        CLR WDT
        RL [DRIVE]              ; the next row at 0
        INC [ROW]
        MOV A, [ROW]
        XOR A, 04H
        SZ [STATUS].2
        JMP scan
        JMP onerow

; The key in row ROW, column COL: number ROW * 4 + COL, its digit on port A.
found:  MOV A, [ROW]
        ADD A, [ROW]
        MOV [TEMP], A
        ADD A, [TEMP]
        ADD A, [COL]
        MOV [KEY], A
        CALL glyph
        MOV [TEMP], A
        CPLA [TEMP]             ; a lit segment is driven to 0
        MOV [PA], A
        JMP advance

; The segments of the digit A (0 to 0FH): bit 0 a, bit 1 b, ... bit 6 g.
glyph:  ADDM A, [PCL]
        RET A, 3FH              ; 0
        RET A, 06H              ; 1
        RET A, 5BH              ; 2
        RET A, 4FH              ; 3
        RET A, 66H              ; 4
        RET A, 6DH              ; 5
        RET A, 7DH              ; 6
        RET A, 07H              ; 7
        RET A, 7FH              ; 8
        RET A, 6FH              ; 9
        RET A, 77H              ; A
        RET A, 7CH              ; b
        RET A, 39H              ; C
        RET A, 5EH              ; d
        RET A, 79H              ; E
        RET A, 71H              ; F

; About 1,540 instruction cycles: two rounds of 256 passes of 3 cycles.
settle: MOV A, 02H
        MOV [ROUNDS], A
round:  CLR [WAIT]
spin:   SDZ [WAIT]
        JMP spin
        SDZ [ROUNDS]
        JMP round
        RET
