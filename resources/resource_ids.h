#pragma once
// Resource identifiers shared by spirelle.rc and the front end.

#define SPIRELLE_VERSION_BINARY 1, 0, 0, 0
#define SPIRELLE_VERSION_TEXT "1.0.0"

// Screen savers show the string with id 1 as their name in the control panel.
#define IDS_DESCRIPTION 1

#define IDI_SPIRELLE 100       // window icon
#define IDC_HAND_POINTER 101   // pointing hand, hot spot (12, 1)
#define IDB_TEXTURE 110        // 470 x 20, 24 bits
#define IDB_HEADING_PLATE 111  // 95 x 22
#define IDB_BUTTON_OFF 112     // 95 x 22, released face
#define IDB_BUTTON_ON 113      // 95 x 22, pressed face
#define IDB_OPTION_ON 114      // 13 x 13
#define IDB_OPTION_OFF 115     // 13 x 13
#define IDB_PREVIEW 120        // 152 x 112, the preview picture

#ifndef RC_INVOKED
// The colour (0x00BBGGRR) outside the rounded edges of the plate, the button
// faces and the option markers: the texture's average, so that they sit on
// the texture without a visible box, or can be blitted with it as a key.
inline constexpr unsigned long Art_Corner_Colour = 0x00D1CECD;
#endif
