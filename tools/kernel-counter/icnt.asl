/*
 * A counting device for QEMU guests: binds the kernel's interrupt-cnt driver to ISA interrupt
 * line 7 (compatible "interrupt-counter" through the ACPI device properties), which
 * pc-testdev raises and lowers through I/O port 0x2007. Passed to QEMU with -acpitable.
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
    }
}
