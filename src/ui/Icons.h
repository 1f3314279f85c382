// The pictures of the main window, drawn in code: the image list of the tool bar and the menu,
// the glyphs of the save and copy buttons and the window icon.
#pragma once

#include <QIcon>

namespace folioscope {

// Indexes of the tool bar's and menu's image list.
inline constexpr int kImageOpen = 0;
inline constexpr int kImageHelp = 2;
inline constexpr int kImageHome = 3;

// The picture at `index` of the image list (0 open, 1 an empty page, 2 help, 3 home page);
// an empty icon for any other index.
QIcon ImageList1(int index);
// The glyphs of the save and copy buttons.
QIcon SaveGlyph();
QIcon CopyGlyph();
// The window icon: a page under a magnifying glass.
QIcon ApplicationIcon();

}  // namespace folioscope
