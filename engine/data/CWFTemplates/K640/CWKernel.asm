; CueWeave kernel of the K640 family.
CWKernel:
	RTS
