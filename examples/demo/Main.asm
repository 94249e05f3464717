; Demo: the program of the example project. It sets up the stack, plays
; the greeting once and then waits in a loop, taking the greeting's steps
; from the table in Tables.asm.
	EXTERN	NextStep

Start:
	SEI
	LDX	#$FF
	TXS
	LDA	#1
	STA	PlayIndex
	LDX	#0
Idle:
	JSR	NextStep
	JMP	Idle

PlayIndex	EQU	$80
