; Main program of a new R720 project.
Start:
	SEI
	LDX	#$FF
	TXS
Idle:
	JMP	Idle
