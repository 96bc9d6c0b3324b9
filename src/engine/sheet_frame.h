// One frame of an image sheet, as the frame tables ("<sheet>.json") describe it and the image
// sheets draw it. A trimmed frame is the inked part (x, y, width, height in the sheet) of a larger
// untrimmed frame of sourceWidth x sourceHeight, placed at sourceX, sourceY inside it; an untrimmed
// one has its own size as its source size, at 0, 0.
#pragma once
#include <string>

namespace vendrix::engine {

struct SheetFrame {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    bool trimmed = false;
};

// The frame's rectangle lies inside a sheet of sheetWidth x sheetHeight and inside its own
// untrimmed frame; rectangles whose far edge lies past the range of an int do not.
bool frameFitsSheet(const SheetFrame& frame, int sheetWidth, int sheetHeight);

} // namespace vendrix::engine
