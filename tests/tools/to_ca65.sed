# Rewrites the build's generated sources (the play-by-index tables, the
# reserved-address-range source, the index include) in ca65's dialect, so
# that ca65 and ld65 can check the bytes of the assembler stand-in:
#   sed -f to_ca65.sed Source.asm > Source.s
#   ca65 --cpu 65c02 --feature labels_without_colons Source.s
# Only the forms that the generated sources use are mapped.

# No chip selection and no section end in ca65: a segment runs to the next.
/^[[:space:]]*CHIP[[:space:]]/d
/^[[:space:]]*ENDS[[:space:]]*$/d

# Exports and imports.
s/^\([[:space:]]*\)\.PUBLIC[[:space:]]\{1,\}/\1.export /
s/^\([[:space:]]*\)\.EXTERNAL[[:space:]]\{1,\}/\1.import /

# "NAME: SECTION" selects a segment of that name.
s/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\):[[:space:]]*SECTION[[:space:]]*$/\t.segment "\1"/

# Equates.
s/^\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]\{1,\}EQU[[:space:]]\{1,\}/\1 = /

# The byte operators take bits 0-7, 8-15, 16-23 and 24-31 of the symbol.
s/\.SEGHIGH\.\([A-Za-z_][A-Za-z0-9_]*\)/.lobyte((\1)>>24)/g
s/\.HIGH8\.\([A-Za-z_][A-Za-z0-9_]*\)/.bankbyte(\1)/g
s/\.HIGH\.\([A-Za-z_][A-Za-z0-9_]*\)/>(\1)/g
s/\.LOW\.\([A-Za-z_][A-Za-z0-9_]*\)/<(\1)/g

# Data: bytes, words, 4-byte values and reserved space.
s/^\([^;]*[[:space:]]\)DB[[:space:]]/\1.byte /
s/^\([^;]*[[:space:]]\)DW[[:space:]]/\1.word /
s/^\([^;]*[[:space:]]\)DL[[:space:]]/\1.dword /
s/^\([^;]*[[:space:]]\)DS[[:space:]]/\1.res /

# H-numbers where a number stands: in the operands of data and equates
# (after a blank, a comma or "=", never inside a symbol's parentheses),
# "0002H" and also the letter-led "AH" of a size. Names elsewhere ("BEACH"
# of an import) stay names.
/\.\(byte\|word\|dword\|res\)[[:space:]]\|^[A-Za-z_][A-Za-z0-9_]* = /{
  s/\([[:space:],=]\)\([0-9A-Fa-f]\{1,\}\)H\([[:space:],;]\|$\)/\1$\2\3/g
  s/\([[:space:],=]\)\([0-9A-Fa-f]\{1,\}\)H\([[:space:],;]\|$\)/\1$\2\3/g
}
