| guest_start.s -- entry stub of guest programs: runs entry() and returns the address of `result` in D0.
	.text
	.globl	_start
_start:
	jsr	entry
	move.l	#result, %d0
	rts
	.section .note.GNU-stack,"",@progbits
