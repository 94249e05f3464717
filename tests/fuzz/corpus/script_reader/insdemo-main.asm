; InsDemo: a program that defines its instruments in its own source, as a
; project without an instrument table does. A label INSn or DRUMn names the
; instrument or drum index of the DEFINS that follows it: the build checks
; the tune's instruments and drums against them, and DEFINS writes each
; file's definition into the program.
	CHIP	K720
	PUBLIC	INS1, DRUM36

Start:
	SEI
	LDX	#$FF
	TXS
	PLAY Melody ; program 1 and drum 36
Idle:
	JMP	Idle

; The instruments: program 1 plays Strings.ins, drum 36 Kit.ins.
INS1:
	DEFINS	"Strings.ins"
DRUM36:
	DEFINS	"Kit.ins"
