| refused_references.s -- an object that elf_to_hunk must refuse: its code reaches data PC-relatively.
	.text
	.globl	_start
_start:
	lea	table(%pc), %a0
	rts
	.data
table:	.long	1
	.section .note.GNU-stack,"",@progbits
