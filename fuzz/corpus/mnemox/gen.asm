; Synthetic benchmark source: 400 lines, seed 1.
; Generated; every label that is used is defined.
PBP	EQU 0BH			; program bank register
K0	EQU 000H
K1	EQU 022H
K2	EQU 028H
K3	EQU 09CH
K4	EQU 0BBH
K5	EQU 04BH
K6	EQU 005H
K7	EQU 09FH
K8	EQU 069H
K9	EQU 061H
K10	EQU 023H
K11	EQU 018H
K12	EQU 020H
K13	EQU 07BH
K14	EQU 024H
K15	EQU 004H
K16	EQU 096H
K17	EQU 0C6H
K18	EQU 05AH
K19	EQU 0BAH
K20	EQU 076H
K21	EQU 0AAH
K22	EQU 09FH
K23	EQU 03DH
K24	EQU 0A0H
K25	EQU 0B8H
K26	EQU 041H
K27	EQU 08FH
K28	EQU 0A2H
K29	EQU 075H
K30	EQU 0AEH
K31	EQU 0A5H
K32	EQU 07BH
K33	EQU 005H
K34	EQU 09EH
K35	EQU 073H
K36	EQU 04BH
K37	EQU 011H
K38	EQU 024H
K39	EQU 025H
K40	EQU 02BH
K41	EQU 0ACH
K42	EQU 027H
K43	EQU 089H
K44	EQU 0C4H
K45	EQU 06DH
K46	EQU 01CH
K47	EQU 04CH
V0	EQU 060H
V1	EQU 061H
V2	EQU 062H
V3	EQU 063H
V4	EQU 064H
V5	EQU 065H
V6	EQU 066H
V7	EQU 067H
V8	EQU 068H
V9	EQU 069H
V10	EQU 06AH
V11	EQU 06BH
V12	EQU 06CH
V13	EQU 06DH
V14	EQU 06EH
V15	EQU 06FH
V16	EQU 070H
V17	EQU 071H
V18	EQU 072H
V19	EQU 073H
V20	EQU 074H
V21	EQU 075H
V22	EQU 076H
V23	EQU 077H
V24	EQU 078H
V25	EQU 079H
V26	EQU 07AH
V27	EQU 07BH
V28	EQU 07CH
V29	EQU 07DH
V30	EQU 07EH
V31	EQU 07FH
V32	EQU 080H
V33	EQU 081H
V34	EQU 082H
V35	EQU 083H
V36	EQU 084H
V37	EQU 085H
V38	EQU 086H
V39	EQU 087H
V40	EQU 088H
V41	EQU 089H
V42	EQU 08AH
V43	EQU 08BH
V44	EQU 08CH
V45	EQU 08DH
V46	EQU 08EH
V47	EQU 08FH
V48	EQU 090H
V49	EQU 091H
V50	EQU 092H
V51	EQU 093H
V52	EQU 094H
V53	EQU 095H
V54	EQU 096H
V55	EQU 097H
V56	EQU 098H
V57	EQU 099H
V58	EQU 09AH
V59	EQU 09BH
V60	EQU 09CH
V61	EQU 09DH
V62	EQU 09EH
V63	EQU 09FH
W0	EQU 0160H
W1	EQU 0261H
W2	EQU 0162H
W3	EQU 0263H
W4	EQU 0164H
W5	EQU 0265H
W6	EQU 0166H
W7	EQU 0267H
W8	EQU 0168H
W9	EQU 0269H
W10	EQU 016AH
W11	EQU 026BH
W12	EQU 016CH
W13	EQU 026DH
W14	EQU 016EH
W15	EQU 026FH
W16	EQU 0170H
W17	EQU 0271H
W18	EQU 0172H
W19	EQU 0273H
W20	EQU 0174H
W21	EQU 0275H
W22	EQU 0176H
W23	EQU 0277H
W24	EQU 0178H
W25	EQU 0279H
W26	EQU 017AH
W27	EQU 027BH
W28	EQU 017CH
W29	EQU 027DH
W30	EQU 017EH
W31	EQU 027FH
W32	EQU 0180H
W33	EQU 0281H
W34	EQU 0182H
W35	EQU 0283H
W36	EQU 0184H
W37	EQU 0285H
W38	EQU 0186H
W39	EQU 0287H
W40	EQU 0188H
W41	EQU 0289H
W42	EQU 018AH
W43	EQU 028BH
W44	EQU 018CH
W45	EQU 028DH
W46	EQU 018EH
W47	EQU 028FH

D0	.SECTION 'DATA'
buf0	DB 8 DUP (?)
cnt0	DB ?
tab0	DB 1, 2, 3, 4, 072H
wrd0	DW 08F8H, 02AFH
C0	.SECTION 'CODE'
r0:	AND A, 0E0H		; routine 0
	LSUB A, [W15]
	MOV A, K12 + 2
	MOV A, 028H
	MOV [V0], A		; loop counter
r0_1:	INC [V11]
	SDZ [V0]
	JMP r0_1		; back
	SWAPA [V21]
	CALL r3		; next value
	SIZ [V19]
	MOV A, [V11]
	RLCA [V34]		; pointer table
	CALL r1		; sample index
	SNZ [V6].3
	JMP r0_2		; forward
	NOP		; carry result
	SUB A, 065H
r0_2:	DECA [V5]
	LADD A, [W24]
	SET [V4].2		; update sample
	MOV A, [V37]		; counter pointer
	SIZ [V33]
	OR A, K39
	NOP

	JMP r0		; again
	RET A, 09BH
r1:	AND A, [V30]		; routine 1
	NOP		; mask save
	SNZ [V13].7
	JMP r1_1		; forward
	ADD A, [V22]
	SET [V56].3
r1_1:	MOV [V30], A
	OR A, [V6]		; total flag
	SNZ [V39].1
	JMP r1_2		; forward
	NOP
	SET [V52].1
r1_2:	MOV [V24], A
	MOV buf0, A
	MOV [V51], A
; step flag next mask
	MOV A, tab0
	LADD A, [W24]
	CALL r0
E1_3	EQU K32 + 5
	MOV A, E1_3
	CLR [V38].3
	MOV [V33], A
	RRCA [V52]
	SNZ [V13].3
	JMP r1_4		; forward
	MOV [V1], A
	LSET [W1].2
r1_4:	MOV [V17], A
	RRA [V56]
; sample output save pointer
	MOV [V27], A
	CLR [V10]
	RLCA [V31]
	MOV A, K9 + 6
	CALL r0
	SWAPA [V16]		; scan scan
	CALL r3		; index input
; sample buffer digit index
	LSET [W8].7
; state update index output
	MOV [V31], A
	RL [V30]		; carry save

	SNZ [V10].2
	JMP r1_5		; forward
	MOV [V22], A
	LCLR [W36].7
r1_5:	SUB A, K8
	MOV A, [V56]		; output carry
	JMP r1		; again
	RET A, 036H
r2:	SUB A, [V30]		; routine 2
; output scan save counter
	MOV A, K34
	MOV [V33], A		; loop counter
r2_1:	CLR [V18]		; input table
	SDZ [V33]
	JMP r2_1		; back
	MOV A, 03BH		; total mask
	CALL r3
E2_2	EQU K39 + 11
	MOV A, E2_2
	MOV A, 0A6H
	MOV A, K41
	MOV [V17], A		; loop counter
r2_3:	ADD A, [V35]		; limit input
	SDZ [V17]
	JMP r2_3		; back
	SET [V0]
	LXOR A, [W3]
	MOV [V35], A
	CLR [V2]
; pointer shift check next
	RET
tb2:	DC 0BD8H, 0446H, 0E9AH
r3:	INCA [V55]		; routine 3
	MOV [V3], A
	SZ [V51].3
	RLC [V63]
	SBC A, K17
	MOV A, 0DFH
	MOV A, K29 + 3		; save restore
	MOV [V24], A
	SET [V52].6		; bank shift
	NOP
	LSET [W20].6		; step scan
	SUB A, 054H
	MOV A, [V62]
	NOP		; mask value
; save state bank carry
; output restore result check
	SNZ [V45].5
	JMP r3_1		; forward
	SET [V22]
	ADDM A, [V1]		; step state
r3_1:	LCLR [W29].1
	MOV A, 0BFH
E3_2	EQU K25 + 7
	MOV A, E3_2
	MOV tab0, A
E3_3	EQU K45 + 12
	MOV A, E3_3
	MOV tab0, A
	CLR [V40].2
	OR A, 03BH
	LSET [W44].4
	SUB A, K16
; result scan mask shift
	SNZ [V33].6
	JMP r3_4		; forward
	CLR [V25].7
	SET [V49].0
r3_4:	SET [V57]
	MOV [V38], A
	MOV [V21], A
	XOR A, K14
	MOV A, [V54]
	MOV A, K31
	LRL [W34]		; index restore
	JMP r3		; again
	RET
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
; end of the generated code
	END
