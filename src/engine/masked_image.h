// A picture seen through a mask, made once into a texture and drawn from then on as a plain
// quad. Every masked image of the same picture, mask and size shares that texture, so a screen
// that repeats a masked picture many times (the friend tiles) costs neither an offscreen layer
// nor a mask lookup per pixel a frame, and the repeats batch with each other. The texture is made
// at the start of the frame after the picture first shows (the first frame looks the mask up as
// it draws), so making it never splits a frame's drawing. The object's tint, alpha, effect and
// blend mode apply to the masked picture as a whole.
#pragma once
#include <map>
#include <memory>
#include <string_view>
#include <tuple>

#include "engine/image.h"

namespace vendrix::engine {

class MaskedImage : public Image {
  public:
    // The picture stretched to w by h and the mask (a greyscale picture centred on the image);
    // nullptr when the picture cannot be loaded. A mask that cannot be loaded leaves the picture
    // plain.
    static std::shared_ptr<MaskedImage> create(std::string_view file, BaseDir dir, double w,
                                               double h, std::string_view maskFile,
                                               Group* parent = nullptr);
    // From a picture and a mask already in memory; a null mask leaves the picture plain.
    static std::shared_ptr<MaskedImage> fromTexture(TexturePtr tex, double w, double h,
                                                    MaskPtr mask, Group* parent = nullptr);
    std::string_view typeName() const override { return "MaskedImage"; }

    const MaskPtr& pictureMask() const { return m_pictureMask; }
    // The masked picture's texture once it has been drawn (tests).
    const TexturePtr& madeTexture() const { return m_made; }

    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    nlohmann::json dump() const override;

  protected:
    using Image::Image;

  private:
    // What makes two masked pictures look the same: the picture and the part of it shown, the
    // mask and where it lies, and the texture's size.
    using Key = std::tuple<const Texture*, float, float, float, float, const Texture*, double,
                           double, double, double, double, int, int>;
    // Every masked picture's texture, shared while any image holds it.
    static std::map<Key, std::weak_ptr<Texture>>& madeCache();
    Key keyOf(int pw, int ph) const;
    // Takes the texture made for a picture like this one; false when there is none yet.
    bool takeMade(int pw, int ph) const;
    bool make(RenderContext& ctx, int pw, int ph, double ppu) const;

    MaskPtr m_pictureMask;
    mutable TexturePtr m_made;
    mutable bool m_makeAsked = false, m_makeFailed = false;
};

using MaskedImagePtr = std::shared_ptr<MaskedImage>;

} // namespace vendrix::engine
