; CueWeave kernel of the R720 family.
CWKernel:
	RTS
