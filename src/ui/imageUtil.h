// Pictures sized into boxes: cover ("fill") and contain ("fit") scaling, a card-flip look, and the
// down-scaling of a stored picture before it is uploaded. Boxes and sizes are in content units.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/files.h"
#include "engine/image.h"
#include "engine/transition.h"

namespace vendrix::imageUtil {

struct Fitted {
    std::shared_ptr<engine::Image> image; // nullptr when the picture did not load
    double scale = 1;
};

// A resource picture as an image rect of imgW x imgH times the cover scale (the larger of
// boxW/imgW and boxH/imgH). Not inserted into any group and not positioned.
Fitted scaleFill(std::string_view file, double imgW, double imgH, double boxW, double boxH);
// Like scaleFill with the contain scale, read from dir.
Fitted scaleFit(std::string_view file, double imgW, double imgH, double boxW, double boxH,
                engine::BaseDir dir = engine::BaseDir::Resource);
// The picture at its natural size at (x, y), scaled uniformly to cover (fillIn) or to fit inside
// (fitIn) the box. No image and scale 1 when it does not load.
Fitted fillIn(std::string_view file, double boxW, double boxH, double x, double y,
              engine::BaseDir dir = engine::BaseDir::Resource);
Fitted fitIn(std::string_view file, double boxW, double boxH, double x, double y,
             engine::BaseDir dir = engine::BaseDir::Resource);
// The contain scale of a w x h picture in the box, without creating anything.
double calcFitScale(double w, double h, double boxW, double boxH);

// After delay, the horizontal scale goes to 0.001 in time/2 (inExpo) and back to 1 in time/2
// (outExpo); onComplete runs at the end. Returns the first half's handle.
engine::TransitionHandle flipMe(const std::shared_ptr<engine::DisplayObject>& obj, double time,
                                std::function<void()> onComplete = {}, double delay = 0);

// Shrinks a stored picture to cover w x h and saves it over itself; returns its full path. A
// picture already smaller than the target in either direction, or within 20% of it in both, is
// left as it is. The new picture is written to a temporary file beside it, checked by reading it
// back, and only then renamed over the old one: nothing is returned and the old picture stays
// when the picture does not load or the save fails.
std::optional<std::string> resizeToFillAndSave(std::string_view file, double w, double h,
                                               engine::BaseDir dir = engine::BaseDir::Documents);

} // namespace vendrix::imageUtil
