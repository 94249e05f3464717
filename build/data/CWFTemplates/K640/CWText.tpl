CueWeave text for $(CHIP)
