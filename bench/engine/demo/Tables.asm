; Tables: the greeting's step table, and the routine that hands its steps
; out one by one. Main.asm calls the routine; the table's size comes from
; Steps.inc, which only this source includes.
	PUBLIC	NextStep
	INCLUDE	Steps.inc

DATA:	SECTION
StepTable:
	DB	1, 2, 4, 8, 10H, 20H, 40H, 80H
	ENDS

; NextStep: the step at index X in A; X moves on and wraps at the end.
NextStep:
	LDA	StepTable,X
	INX
	CPX	#StepCount
	BNE	Done
	LDX	#0
Done:
	RTS
