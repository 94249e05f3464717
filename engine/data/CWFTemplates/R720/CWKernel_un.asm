; CueWeave kernel of the R720 family, disclosed.
CWKernel:
	RTS
