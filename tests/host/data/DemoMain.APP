; Demo: the program of the example project. It sets up the stack and the
; speaker, plays the greeting and the tune once and then waits in a loop,
; taking the greeting's steps from the table in Tables.asm. The command
; table at the end is the project's event table: the tune's action events
; (type 3) index it.
	CHIP	65C02
	EXTERN	NextStep

Start:
	SEI
	LDX	#$FF
	TXS
; the chip's own statements: tempo, PWM, noise shaping, speaker
	SET_TEMPO	16H
	EN_PORT_PWM_TM0 255,37
	NOISE_SHAPING_ON 8000
	SET_SPEAKER_OUTPUT_TYPE_TO PWM
	PLAY8	_$00000002$_
	PLAY8	WELCOME
Song:
	PLAY8	_$00000003$_
Greeting:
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
	DW	Greeting, Song

PlayIndex	EQU	$80
WdtClear	EQU	$81
;**The following is audio external**
;**The following is sentence label**
.EXTERNAL _$00000002$_
.EXTERNAL WELCOME
.EXTERNAL _$00000003$_
	EXT_PROGRAM: SECTION
	ENDS
