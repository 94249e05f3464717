; CT source of the K640 synthesis library, copied into the project at
; every build of a library project.
CT_VERSION	EQU	1
