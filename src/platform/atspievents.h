#pragma once

// Qt 6.4's AT-SPI bridge tells a change of an object's name or description with the object
// itself where the new text belongs (a PropertyChange whose value is the object's reference): a
// screen reader that speaks the change of the focused object's description (Orca) then has
// nothing to say, and logs an error. TellPropertyChanges takes those two events from the bridge
// and tells them on the bridge's connection with the new text; every other event goes to the
// bridge as before. Call it once the application object exists.
void TellPropertyChanges();
