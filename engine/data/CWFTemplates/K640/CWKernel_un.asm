; CueWeave kernel of the K640 family, disclosed.
CWKernel:
	RTS
