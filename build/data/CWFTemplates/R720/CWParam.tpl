; CueWeave parameters for $(CHIP).
