; Demo: the program of the example project. It sets up the stack, plays
; the greeting once and then waits in a loop.
Start:
	SEI
	LDX	#$FF
	TXS
	LDA	#1
	STA	PlayIndex
Idle:
	JMP	Idle

PlayIndex	EQU	$80
