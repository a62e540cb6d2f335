/* An image as tools/elf_to_pe.py expects it: room for the PE headers, then code, constants and data on their own pages. */
ENTRY(EfiMain)

SECTIONS {
  . = 0x1000;
  .text : { *(.text .text.*) }
  . = ALIGN(0x1000);
  .rodata : { *(.rodata .rodata.* .data.rel.ro .data.rel.ro.* .got) }
  . = ALIGN(0x1000);
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.* COMMON) }
  . = ALIGN(0x1000);
  .init_array : { KEEP(*(.init_array .init_array.*)) }
  .rela.dyn : { *(.rela.dyn) }
  .dynamic : { *(.dynamic) }
  .dynsym : { *(.dynsym) }
  .dynstr : { *(.dynstr) }
  /DISCARD/ : { *(.eh_frame .eh_frame_hdr .note .note.* .comment .interp .gnu.hash .hash) }
}

ASSERT(SIZEOF(.init_array) == 0, "nothing runs an image's global constructors: use constinit")
