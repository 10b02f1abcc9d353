# hardfloat: says "hardfloat: before", adds two doubles with the FPU, then
# says "hardfloat: after" and exits 0. On a core without an FPU, and without
# the kernel's emulation of one, the add is an illegal instruction: SIGILL,
# and the second line never comes.
	.section .rodata
before:	.ascii "hardfloat: before\n"
after:	.ascii "hardfloat: after\n"
	.align 3
two:	.double 2.0

	.text
	.globl _start
_start:
	li 0,4			# write(1, before, 18)
	li 3,1
	lis 4,before@ha
	addi 4,4,before@l
	li 5,18
	sc
	lis 9,two@ha
	lfd 1,two@l(9)
	fadd 1,1,1
	li 0,4			# write(1, after, 17)
	li 3,1
	lis 4,after@ha
	addi 4,4,after@l
	li 5,17
	sc
	li 0,1			# exit(0)
	li 3,0
	sc

	.section .note.GNU-stack,"",@progbits
