#include "engine/sheet_frame.h"

#include "engine/numbers.h"

namespace vendrix::engine {

namespace {

// start + length <= limit, with a sum past the range of an int never fitting.
bool endsBy(int start, int length, int limit) {
    auto end = checkedAdd(start, length);
    return end && *end <= limit;
}

} // namespace

bool frameFitsSheet(const SheetFrame& f, int sheetWidth, int sheetHeight) {
    bool inside = f.x >= 0 && f.y >= 0 && f.width > 0 && f.height > 0 &&
                  endsBy(f.x, f.width, sheetWidth) && endsBy(f.y, f.height, sheetHeight);
    bool fits = f.sourceX >= 0 && f.sourceY >= 0 && endsBy(f.sourceX, f.width, f.sourceWidth) &&
                endsBy(f.sourceY, f.height, f.sourceHeight);
    return inside && fits;
}

} // namespace vendrix::engine
