#pragma once
// The windows were laid out for "MS Sans Serif" and the popups for "Tahoma", neither of which a
// Linux desktop has; this maps both faces to one with the same widths, so every text fits.

// Call once after the QApplication exists and before any window is made.
void MapClassicFonts();
