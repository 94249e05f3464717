; CueWeave tables for $(CHIP).
