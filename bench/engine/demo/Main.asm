; Demo: the program of the example project. It sets up the stack and the
; speaker, plays the greeting once and then waits in a loop, taking the
; greeting's steps from the table in Tables.asm.
	CHIP	K640
	EXTERN	NextStep

Start:
	SEI
	LDX	#$FF
	TXS
	; the chip's own statements: tempo, PWM, noise shaping, speaker
	SET_TEMPO 120
	EN_PORT_PWM_TM0 0FH,2
	NOISE_SHAPING_ON 8000
	SET_SPEAKER_OUTPUT_TYPE_TO PWM
	PLAY Hello ; the greeting
	PLAY Welcome ; the greeting with its beat (an equation of Demo.nres)
Greeting: ; the greeting's steps start here
	LDA	#1
	STA	PlayIndex
	LDX	#0
ifdef DEMO_BOARD
	LDA	#$55
else
	LDA	#$AA
endif
ifdef DEBUG
	DB	"unterminated
endif
Idle:
IFDEF WDTIMER
	STA	WdtClear	; the watchdog runs: clear it each round
ENDIF
	JSR	NextStep
	JMP	Idle

;
Title:	DB	"Demo", 0
COMMAND_ADDR_TABLE:
	DW	Start, Idle
	DW	Greeting

PlayIndex	EQU	$80
WdtClear	EQU	$81
