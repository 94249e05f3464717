; CT source of the R720 synthesis library, copied into the project at
; every build of a library project.
CT_VERSION	EQU	1
