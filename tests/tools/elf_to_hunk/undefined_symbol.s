| undefined_symbol.s -- an object that elf_to_hunk must refuse: it calls a routine nobody defines.
	.text
	.globl	_start
_start:
	jsr	missing
	rts
	.section .note.GNU-stack,"",@progbits
