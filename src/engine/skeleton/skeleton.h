// A posed skeleton made from SkeletonData: bones with a local pose and a world transform, slots
// with a colour and an attachment, the draw order, and its display: a display group whose child,
// the drawing group, holds one Mesh per slot, updated in place whenever the world transform is
// recomputed. Coordinates are the file's (y up); a skeleton shown on screen gets scaleY = -1.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/display_object.h"
#include "engine/mesh.h"
#include "engine/skeleton/skeleton_data.h"

namespace vendrix::engine::skeleton {

class Skeleton;

struct Bone {
    const BoneData* data = nullptr;
    Bone* parent = nullptr;
    int index = 0;
    // Local pose, set by the setup pose and by animations.
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // Applied pose: what the world transform was last computed from (constraints change it).
    double ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    // World transform: x' = a x + b y + worldX, y' = c x + d y + worldY.
    double a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    void setToSetupPose();
    Point localToWorld(Point p) const {
        return {a * p.x + b * p.y + worldX, c * p.x + d * p.y + worldY};
    }
    // Angle of the bone's x axis in the world, degrees counter-clockwise.
    double worldRotationX() const;
    double worldScaleX() const;

  private:
    friend class Skeleton;
    // The linear part the local transform was multiplied by (the parent's, or what its
    // inheritance mode kept of it), for turning a world transform back into a local one.
    double m_ea = 1, m_eb = 0, m_ec = 0, m_ed = 1;
};

struct Slot {
    const SlotData* data = nullptr;
    Bone* bone = nullptr;
    Color color;
    const Attachment* attachment = nullptr;
    // Offsets of the mesh attachment's vertices set by deform timelines; empty for none.
    std::vector<float> deform;
    MeshPtr mesh; // child of the skeleton's drawing group

  private:
    friend class Skeleton;
    const Attachment* m_meshOf = nullptr; // the attachment the mesh's uvs and triangles are of
};

class Skeleton {
  public:
    static std::shared_ptr<Skeleton> create(SkeletonDataPtr data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const SkeletonData& data() const { return *m_data; }
    std::vector<Bone>& bones() { return m_bones; }
    std::vector<Slot>& slots() { return m_slots; }
    const std::vector<int>& drawOrder() const { return m_drawOrder; }
    void setDrawOrder(std::vector<int> order) { m_drawOrder = std::move(order); }

    Bone* findBone(std::string_view name);
    Slot* findSlot(std::string_view name);

    // The skeleton's own placement and scale (negative flips), applied to its root bone.
    double x = 0, y = 0, scaleX = 1, scaleY = 1;
    // Multiplies every slot's colour.
    Color color;

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // The skin searched before the default skin; an unknown name keeps the current one (false).
    bool setSkin(std::string_view name);
    // The slot's attachment from the skin, then the default skin; nullptr when neither has it.
    const Attachment* getAttachment(int slot, const std::string& name) const;
    // Empty name: no attachment. False when the slot or the attachment does not exist.
    bool setAttachment(std::string_view slot, const std::string& name);

    // Recomputes every bone's world transform, applies the constraints and redraws the meshes.
    void updateWorldTransform();
    // The world transform alone, without touching the meshes.
    void poseWorld();
    // Brings every slot's mesh up to date with the current world transform.
    void redraw();

    // The display group (holding the drawing group) and the drawing group itself.
    const GroupPtr& group() const { return m_group; }
    const GroupPtr& drawGroup() const { return m_drawGroup; }

    // World positions of the mesh vertices of an attachment on a slot, two floats per vertex.
    void computeVertices(const Slot& slot, const Attachment& att, std::vector<float>& out) const;

    // The constraints as posed (the data's setup, changed by animations), in the data's order.
    std::vector<IkConstraintData> ik;
    std::vector<TransformConstraintData> transforms;

  private:
    explicit Skeleton(SkeletonDataPtr data);
    void computeWorld(Bone& bone);
    void updateAppliedFromWorld(Bone& bone);
    void applyIk(const IkConstraintData& c);
    void applyTransform(const TransformConstraintData& c);
    void updateDescendants(const std::vector<int>& changed);

    SkeletonDataPtr m_data;
    std::vector<Bone> m_bones;
    std::vector<Slot> m_slots;
    std::vector<int> m_drawOrder;
    std::vector<int> m_shownOrder;
    const Skin* m_skin = nullptr;
    struct ConstraintRef {
        bool ik;
        int index;
        int order;
    };
    std::vector<ConstraintRef> m_constraints;
    GroupPtr m_group, m_drawGroup;
    std::vector<float> m_scratch;
};

using SkeletonPtr = std::shared_ptr<Skeleton>;

} // namespace vendrix::engine::skeleton
