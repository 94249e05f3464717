; R720Demo: the program of the 720 example. It sets up the stack, plays
; the two voices and the sound in external ROM, and then waits.
	CHIP	R720
	INCLUDE	Play.inc

Start:
	SEI
	LDX	#$FF
	TXS
	PLAY Voice ; a voice of internal ROM
	PLAY Answer ; the second one, split across two banks
	PLAY Extra ; from external ROM
Idle:
	JMP	Idle
