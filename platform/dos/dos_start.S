// Start-up and the few routines of the DOS model that must be assembly:
// the entry from DOS, the interrupt calls with a register record, the
// load-and-execute call (which may lose the stack) and the break handler.
//
// Memory: the code segment holds .text from offset 0; the data segment
// (DS = ES = SS) holds the constants, the data, the bss, the heap and,
// at its top, the stack. The compiler's 32-bit offsets stay below 64 KiB.
// The preprocessor knows i386 as a name of the target; here it is the
// assembler's name of the processor.
#undef i386
	.code16
	.section .text.start, "ax"
	.globl _start
_start:
	// The check for a 386 comes first, in 8086 code that every PC can
	// run (the assembler refuses anything newer here): on an 8086 or 186
	// flag bits 12 to 15 cannot be cleared, on a 286 in real mode bits 12
	// to 14 cannot be set.
	.arch i8086
	pushf				// the flags as DOS gave them
	pushf
	popw	%ax
	andw	$0x0FFF, %ax
	pushw	%ax
	popf
	pushf
	popw	%ax
	andw	$0xF000, %ax
	cmpw	$0xF000, %ax
	je	no386
	movw	$0x7000, %ax
	pushw	%ax
	popf
	pushf
	popw	%ax
	testw	$0x7000, %ax
	jz	no386
	popf
#ifdef VARNEL_DOS_FORCE_NO_386
	// Tests only: the answer of the check taken as "no 386".
	jmp	needs386
#endif
	jmp	has386
no386:
	popf
needs386:
	// DOS function 09h writes the text up to "$"; it lies in the code
	// segment. Exit code 1.
	pushw	%cs
	popw	%ds
	movw	$needs386Text, %dx
	movb	$0x09, %ah
	int	$0x21
	movw	$0x4C01, %ax
	int	$0x21
needs386Text:
	.ascii	"This program needs a 386 or later processor.\r\n$"
	.arch i386
has386:
	// DOS enters with DS = ES = the program segment prefix and SS:SP as
	// the executable header says: SS is the data segment.
	movw	%ds, %dx
	movw	%ss, %ax
	movw	%ax, %ds
	movw	%ax, %es
	cld
	// Clear the bss.
	movl	$__bss_start, %edi
	movl	$__bss_end, %ecx
	subl	%edi, %ecx
	xorl	%eax, %eax
	rep stosb
	movw	%dx, g_dosPsp
	movw	%ss, %ax
	movw	%ax, g_dosDataSeg
	movw	%ax, %cs:dataSegInCode
	movw	%cs, %ax
	movw	%ax, g_dosCodeSeg
	// The data segment reaches to the end of the program's memory block
	// (PSP word 2) or 64 KiB, whichever is less.
	movw	%dx, %fs
	movw	%fs:2, %cx
	subw	g_dosDataSeg, %cx
	cmpw	$0x1000, %cx
	jb	1f
	movw	$0x1000, %cx
1:	movw	%cx, g_dosDataParagraphs
	movzwl	%cx, %ecx
	shll	$4, %ecx
	subl	$4, %ecx
	cli
	movl	%ecx, %esp
	sti
	xorl	%ebp, %ebp
	calll	DosMain
	movb	$0x4c, %ah
	int	$0x21

	// The data segment, for the break handler, which may run while DS is
	// any segment.
dataSegInCode:
	.word	0

// int DosInt21(DosRegs* r), int DosInt10(DosRegs* r), int DosInt16(DosRegs* r):
// loads eax, ebx, ecx, edx, esi, edi, ds and es from
// the record, raises the interrupt, stores them back with the flags;
// returns the carry flag. FS and GS, which hold the segments of the
// variable and command blocks, are kept across the call, since a child
// run by load and execute may leave them changed. SS:ESP are kept in the code segment across the
// interrupt, because load and execute (int 21h function 4Bh) on older DOS
// versions comes back with them lost.
// Record offsets: ax 0, bx 4, cx 8, dx 12, si 16, di 20, ds 24, es 26,
// flags 28.
.macro INTCALL name, vector
	.section .text.\name, "ax"
	.globl \name
\name:
	pushl	%ebp
	movl	%esp, %ebp
	pushl	%ebx
	pushl	%esi
	pushl	%edi
	pushw	%gs
	pushw	%fs
	pushw	%es
	pushw	%ds
	movl	8(%ebp), %edi
	pushl	%edi
	movw	26(%edi), %ax
	movw	%ax, %es
	pushw	24(%edi)
	movl	0(%edi), %eax
	movl	4(%edi), %ebx
	movl	8(%edi), %ecx
	movl	12(%edi), %edx
	movl	16(%edi), %esi
	movl	20(%edi), %edi
	movw	%ss, %cs:\name\()Ss
	movl	%esp, %cs:\name\()Esp
	popw	%ds
	int	$\vector
	cli
	movw	%cs:\name\()Ss, %ss
	movl	%cs:\name\()Esp, %esp
	sti
	// Nothing between the interrupt and pushfw may change the flags.
	leal	2(%esp), %esp
	pushfw
	pushw	%ds
	pushl	%edi
	movw	%ss, %di
	movw	%di, %ds
	movl	8(%esp), %edi
	movl	%eax, 0(%edi)
	movl	%ebx, 4(%edi)
	movl	%ecx, 8(%edi)
	movl	%edx, 12(%edi)
	movl	%esi, 16(%edi)
	popl	%eax
	movl	%eax, 20(%edi)
	popw	%ax
	movw	%ax, 24(%edi)
	movw	%es, %ax
	movw	%ax, 26(%edi)
	popw	%ax
	movw	%ax, 28(%edi)
	popl	%edi
	andl	$1, %eax
	popw	%ds
	popw	%es
	popw	%fs
	popw	%gs
	popl	%edi
	popl	%esi
	popl	%ebx
	popl	%ebp
	retl
\name\()Ss:
	.word	0
\name\()Esp:
	.long	0
.endm

	INTCALL DosInt21, 0x21
	INTCALL DosInt10, 0x10
	INTCALL DosInt16, 0x16

// The Ctrl-C (int 23h) and Ctrl-Break (int 1Bh) handler: records the
// break for the next console write or key read and returns, so that DOS
// goes on with what it was doing.
	.section .text.DosBreakHandler, "ax"
	.globl DosBreakHandler
DosBreakHandler:
	pushw	%ds
	pushw	%ax
	movw	%cs:dataSegInCode, %ax
	movw	%ax, %ds
	movb	$1, g_dosBreak
	popw	%ax
	popw	%ds
	iret

// The critical-error (int 24h) handler: answers "fail", so that a drive
// without a disk gives its DOS error to the caller instead of asking the
// user to abort, retry or fail.
	.section .text.DosCriticalHandler, "ax"
	.globl DosCriticalHandler
DosCriticalHandler:
	movb	$3, %al
	iret

// void DosReset(void): the warm restart through the reset entry.
	.section .text.DosReset, "ax"
	.globl DosReset
DosReset:
	cli
	ljmp	$0xFFFF, $0x0000
