/*
 * Counting devices for QEMU guests, passed to QEMU with -acpitable. The first binds the
 * kernel's interrupt-cnt driver to ISA interrupt line 7 (compatible "interrupt-counter" through
 * the ACPI device properties), which pc-testdev raises and lowers through I/O port 0x2007. The
 * second binds its ftm-quaddec driver (compatible "fsl,ftm-quaddec") to a page of memory at
 * 0x8000000 that stands for a FlexTimer's registers: the kernel command line keeps it out of the
 * guest's RAM (memmap=4K$0x8000000, run-guest.sh), and the guest writes the counter register
 * there through /dev/mem.
 */
DefinitionBlock ("", "SSDT", 2, "CNTRTS", "ICNT", 1)
{
    Scope (\_SB)
    {
        Device (ICNT)
        {
            Name (_HID, "PRP0001")
            Name (_UID, Zero)
            Name (_CRS, ResourceTemplate ()
            {
                Interrupt (ResourceConsumer, Edge, ActiveHigh, Exclusive) { 7 }
            })
            Name (_DSD, Package ()
            {
                ToUUID ("daffd814-6eba-4d8c-8a91-bc9bbf4aa301"),
                Package ()
                {
                    Package () { "compatible", "interrupt-counter" }
                }
            })
        }

        Device (FTM0)
        {
            Name (_HID, "PRP0001")
            Name (_UID, One)
            Name (_CRS, ResourceTemplate ()
            {
                Memory32Fixed (ReadWrite, 0x08000000, 0x00001000)
            })
            Name (_DSD, Package ()
            {
                ToUUID ("daffd814-6eba-4d8c-8a91-bc9bbf4aa301"),
                Package ()
                {
                    Package () { "compatible", "fsl,ftm-quaddec" }
                }
            })
        }
    }
}
