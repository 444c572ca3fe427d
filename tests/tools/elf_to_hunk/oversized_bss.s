| oversized_bss.s -- an object that elf_to_hunk must refuse: its bss has more longs than a hunk's size can say.
	.text
	.globl	_start
_start:
	rts
	.bss
	.skip	0xFFFFFFFD
	.section .note.GNU-stack,"",@progbits
