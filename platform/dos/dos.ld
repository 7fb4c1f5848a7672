/* A DOS program: an MZ executable without relocations. The header is
   followed by the code segment, then a program's second code segment
   (.fartext, empty in most programs) and then the initialised part of the
   data segment; the header's SS is the data segment, so DOS itself
   relocates it. Anything behind the load image (a compiled program) stays
   on disk. */
/* The build links to ELF (so that unused sections can be dropped) and
   copies the loaded sections out by their load addresses with objcopy. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

STACK_MINIMUM = 0x3000;
HEAP_MINIMUM = 0x2000;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                              /* "MZ" */
    SHORT(IMAGE_BYTES % 512)                   /* bytes in the last page */
    SHORT((IMAGE_BYTES + 511) / 512)           /* pages */
    SHORT(0)                                   /* relocations */
    SHORT(2)                                   /* header paragraphs */
    SHORT((BSS_BYTES + STACK_MINIMUM + HEAP_MINIMUM) / 16)  /* minimum */
    SHORT(0xFFFF)                              /* maximum */
    SHORT((TEXT_BYTES + FAR_TEXT_BYTES) / 16)  /* SS: the data segment */
    SHORT(__bss_end + STACK_MINIMUM)           /* SP */
    SHORT(0)                                   /* checksum */
    SHORT(_start)                              /* IP */
    SHORT(0)                                   /* CS */
    SHORT(0x1C)                                /* relocation table */
    SHORT(0)                                   /* overlay */
    LONG(0)
  }

  .text 0 : AT(0x20)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
    . = ALIGN(16);
  }
  TEXT_BYTES = SIZEOF(.text);
  /* The second code segment follows the first: its segment is the first's
     plus this many paragraphs. Code there is reached only through the
     far-call routines of far/dos_far_call.S. */
  DOS_NEAR_PARAGRAPHS = TEXT_BYTES / 16;

  .fartext 0 : AT(0x20 + TEXT_BYTES)
  {
    *(.fartext .fartext.*)
    . = ALIGN(16);
  }
  FAR_TEXT_BYTES = SIZEOF(.fartext);

  .data 0 : AT(0x20 + TEXT_BYTES + FAR_TEXT_BYTES)
  {
    /* Offset 0 is the null pointer: no object may lie there. */
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
    *(.data .data.*)
    __init_start = .;
    *(.init_array*) *(.ctors*)
    __init_end = .;
    . = ALIGN(16);
  }
  DATA_BYTES = SIZEOF(.data);

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  BSS_BYTES = __bss_end - __bss_start;
  __heap_start = __bss_end;

  IMAGE_BYTES = 0x20 + TEXT_BYTES + FAR_TEXT_BYTES + DATA_BYTES;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }

  ASSERT(TEXT_BYTES <= 0x10000, "the code does not fit one segment")
  ASSERT(FAR_TEXT_BYTES <= 0x10000, "the far code does not fit one segment")
  ASSERT(__bss_end + STACK_MINIMUM + HEAP_MINIMUM <= 0x10000, "the data does not fit one segment")
  ASSERT(__init_end == __init_start, "static constructors are not run")
}

/* A call from one code segment straight into the other would land at the
   same offset in the wrong segment: the link fails on any reference
   between them. */
NOCROSSREFS(.text .fartext)
