| guest_start.s -- entry stub of guest programs: runs entry() and returns the address of `result` in D0.
| The call is PC-relative (entry follows within 32 KB), the address absolute: one relocation of each kind.
	.text
	.globl	_start
_start:
	bsr.w	entry
	move.l	#result, %d0
	rts
	.section .note.GNU-stack,"",@progbits
