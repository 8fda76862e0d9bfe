/* Layout of the launcher image: as few sections as the protections need, so
   that the headers and the 512-byte padding of each section cost little.

     .text   read and execute: code, constants and the import tables (the
             loader makes the import address table writable while it binds
             it, as it does for images that keep it among their constants)
     .data   read and write, only when there is initialised writable data
     .bss    read and write, no file bytes: the launch state
     .reloc  read only: base relocations, for address space randomisation;
             after the link cross/fold_relocations.py moves them into the
             end of .text and drops this section

   The packer adds .rsrc after these. Every input section must have a place
   here: the link runs with --orphan-handling=error, so a new kind of section
   fails the build instead of quietly adding a section header. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    *(.rdata) *(SORT(.rdata$*)) *(.rdata.*)
    /* The import directory and the import address table are found through
       these names; they hold addresses relative to the image base. */
    ".idata$2" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$5))
    ".idata$6" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$6))
    /* The library's name, from the import library's closing member; each
       function's member has a 4-byte anchor in .idata$7 too, which only
       ties it to the library's opening member: those are left out. */
    KEEP (*(EXCLUDE_FILE (*s[0-9][0-9][0-9][0-9][0-9].o) .idata$7))
  }
  /* Addresses for the relocations after .text, which
     cross/fold_relocations.py moves there and stretches .text over: one
     page more than any launcher's relocations take. No file bytes. */
  . = . + 4096;
  .data BLOCK(__section_alignment__) :
  {
    *(.data) *(.data.*) *(SORT(.data$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss) *(.bss.*) *(COMMON)
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  /DISCARD/ :
  {
    *(.debug$S) *(.debug$T) *(.debug$F) *(.drectve) *(.note.GNU-stack) *(.gnu.lto_*)
    *(.eh_frame*) *(.ctors) *(.ctors.*) *(.dtors) *(.dtors.*) *(.comment)
    *(.debug_*) *(.gnu_debuglink)
    *(.idata$7)
  }
}
