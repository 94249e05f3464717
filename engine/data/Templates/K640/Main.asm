; Main program of a new K640 project.
Start:
	SEI
	LDX	#$FF
	TXS
Idle:
	JMP	Idle
