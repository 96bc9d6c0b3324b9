/*
 * Turns a skeleton's local pose into world matrices and draws it with a mesh per slot. Callers
 * change bones, slots or the constraint copies, then call updateWorldTransform. That copies the
 * pose into the applied values, builds world matrices parent first, runs the constraints in their
 * order and sends the deformed vertices to the meshes. Constraints write applied and world values
 * and leave the local pose alone, so repeated updates don't pile up. A world matrix has its x axis
 * in (a, c) and its y axis in (b, d), and m_ea to m_ed hold what multiplied the local matrix, so
 * that constraints can work backwards.
 */
#include "engine/skeleton/skeleton.h"

#include <algorithm>
#include <cmath>

namespace vendrix::engine::skeleton {

namespace {

constexpr double kDeg = M_PI / 180;
constexpr double kEps = 1e-9;

// Brings an angle into (-180, 180], so that blending a difference takes the short way round: 270
// becomes -90, and -180 becomes 180. fmod keeps the sign of its input, hence a correction on both
// sides.
double wrapDeg(double d) {
    d = std::fmod(d, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

} // namespace

// ---- Bone ----

void Bone::setToSetupPose() {
    // Resets the local pose alone; applied and world values stay as they were until the next
    // poseWorld.
    x = data->x, y = data->y, rotation = data->rotation;
    scaleX = data->scaleX, scaleY = data->scaleY, shearX = data->shearX, shearY = data->shearY;
}

double Bone::worldRotationX() const {
    return std::atan2(c, a) / kDeg;
}

double Bone::worldScaleX() const {
    // A length, so it is never negative: mirroring does not show here.
    return std::hypot(a, c);
}

// ---- Skeleton ----

std::shared_ptr<Skeleton> Skeleton::create(SkeletonDataPtr data) {
    if (!data) return nullptr;
    return std::shared_ptr<Skeleton>(new Skeleton(std::move(data)));
}

Skeleton::Skeleton(SkeletonDataPtr data) : m_data(std::move(data)) {
    m_bones.resize(m_data->bones.size());
    // Bones and slots keep raw pointers into m_bones and into m_data, so m_bones must not be
    // resized after this loop and m_data must not be replaced.
    for (size_t i = 0; i < m_bones.size(); ++i) {
        Bone& b = m_bones[i];
        b.data = &m_data->bones[i];
        b.index = static_cast<int>(i);
        b.parent = b.data->parent >= 0 ? &m_bones[b.data->parent] : nullptr;
    }
    m_group = Group::create();
    m_group->name = "skeleton";
    m_drawGroup = Group::create(m_group);
    m_drawGroup->name = "skeletonDrawing";
    m_slots.resize(m_data->slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& s = m_slots[i];
        s.data = &m_data->slots[i];
        s.bone = &m_bones[s.data->bone];
        s.mesh = Mesh::create(nullptr, {}, {}, {}, m_drawGroup.get());
        s.mesh->name = s.data->name;
        s.mesh->blendMode = s.data->blend;
        // Hidden until redraw has given the mesh an attachment's geometry.
        s.mesh->isVisible = false;
    }
    for (size_t i = 0; i < m_data->ik.size(); ++i)
        m_constraints.push_back({true, static_cast<int>(i), m_data->ik[i].order});
    for (size_t i = 0; i < m_data->transforms.size(); ++i)
        m_constraints.push_back({false, static_cast<int>(i), m_data->transforms[i].order});
    // The sort must be stable: where orders are equal, IK constraints run before transform
    // constraints, and those of one kind keep their order in the data.
    std::stable_sort(
        m_constraints.begin(), m_constraints.end(),
        [](const ConstraintRef& p, const ConstraintRef& q) { return p.order < q.order; });
    // Comes last because it needs the data pointers of bones and slots; it also fills the ik and
    // transforms copies that m_constraints indexes.
    setToSetupPose();
}

Bone* Skeleton::findBone(std::string_view name) {
    int i = m_data->findBone(name);
    return i < 0 ? nullptr : &m_bones[i];
}

Slot* Skeleton::findSlot(std::string_view name) {
    int i = m_data->findSlot(name);
    return i < 0 ? nullptr : &m_slots[i];
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (auto& b : m_bones)
        b.setToSetupPose();
    // These are copies, so mixes and other settings can be changed on this skeleton and are put
    // back here. The running order is not: m_constraints took it from the data at construction.
    ik = m_data->ik;
    transforms = m_data->transforms;
}

void Skeleton::setSlotsToSetupPose() {
    m_drawOrder.resize(m_slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& s = m_slots[i];
        m_drawOrder[i] = static_cast<int>(i);
        s.color = s.data->color;
        s.deform.clear();
        // Looked up through the current skin, so the same setup name can give a different
        // attachment after setSkin.
        s.attachment =
            s.data->attachment.empty() ? nullptr : getAttachment(s.data->index, s.data->attachment);
    }
}

// Slots keep the attachments they show; call setSlotsToSetupPose or setAttachment afterwards to
// pick up those of the new skin. An unknown name leaves the current skin in place.
bool Skeleton::setSkin(std::string_view name) {
    const Skin* skin = m_data->findSkin(name);
    if (!skin) return false;
    m_skin = skin;
    return true;
}

const Attachment* Skeleton::getAttachment(int slot, const std::string& name) const {
    if (m_skin)
        if (auto a = m_skin->find(slot, name)) return a;
    // A file without a skin named "default" uses its first skin as the default.
    const Skin* def = m_data->defaultSkin();
    if (!def && !m_data->skins.empty()) def = &m_data->skins.front();
    return def ? def->find(slot, name) : nullptr;
}

// An empty name clears the slot. If the slot is unknown, or neither skin has the attachment, this
// returns false and the slot keeps what it had. The deform is left alone.
bool Skeleton::setAttachment(std::string_view slotName, const std::string& name) {
    Slot* s = findSlot(slotName);
    if (!s) return false;
    if (name.empty()) {
        s->attachment = nullptr;
        return true;
    }
    const Attachment* a = getAttachment(s->data->index, name);
    if (!a) return false;
    s->attachment = a;
    return true;
}

// ---- world transform ----

void Skeleton::computeWorld(Bone& bone) {
    // Builds the local matrix from the applied values: (la, lc) is the x axis and (lb, ld) the y
    // axis, which shear can move off the right angle. With no rotation or shear and scales 2 and
    // 3, la is 2, ld is 3 and the others are 0.
    double rx = (bone.arotation + bone.ashearX) * kDeg;
    double ry = (bone.arotation + 90 + bone.ashearY) * kDeg;
    double la = std::cos(rx) * bone.ascaleX, lb = std::cos(ry) * bone.ascaleY;
    double lc = std::sin(rx) * bone.ascaleX, ld = std::sin(ry) * bone.ascaleY;
    const double sx = scaleX, sy = scaleY;
    if (!bone.parent) {
        // A root has no parent matrix, so the skeleton's scale stands in for it and its x and y
        // place the origin.
        bone.m_ea = sx, bone.m_eb = 0, bone.m_ec = 0, bone.m_ed = sy;
        bone.a = la * sx, bone.b = lb * sx, bone.c = lc * sy, bone.d = ld * sy;
        bone.worldX = bone.ax * sx + x;
        bone.worldY = bone.ay * sy + y;
        return;
    }
    const Bone& p = *bone.parent;
    // The origin goes through the parent's full matrix in every inheritance mode; the modes below
    // affect just the axes. The parent must already be up to date.
    bone.worldX = p.a * bone.ax + p.b * bone.ay + p.worldX;
    bone.worldY = p.c * bone.ax + p.d * bone.ay + p.worldY;
    // The parent's linear part in the skeleton's own frame (without its scale and flip).
    double isx = std::abs(sx) > kEps ? 1 / sx : 0, isy = std::abs(sy) > kEps ? 1 / sy : 0;
    // Dividing the skeleton's scale out keeps a flipped skeleton from looking like a mirrored
    // parent: with scaleX -1, a parent's a of -1 becomes 1 again. A scale near zero gives 0
    // instead of a division by zero.
    double pa = p.a * isx, pb = p.b * isx, pc = p.c * isy, pd = p.d * isy;
    double ea = 1, eb = 0, ec = 0,
           ed = 1; // what multiplies the local transform, in the skeleton's own frame
    switch (bone.data->inherit) {
    case Inherit::Normal:
        // The parent's matrix already contains the skeleton's scale, so this case returns before
        // that scale is multiplied in below.
        bone.m_ea = p.a, bone.m_eb = p.b, bone.m_ec = p.c, bone.m_ed = p.d;
        bone.a = p.a * la + p.b * lc;
        bone.b = p.a * lb + p.b * ld;
        bone.c = p.c * la + p.d * lc;
        bone.d = p.c * lb + p.d * ld;
        return;
    case Inherit::OnlyTranslation:
        ea = 1, eb = 0, ec = 0, ed = 1;
        break;
    case Inherit::NoRotationOrReflection: {
        // Keep the parent's scale along its own axes, and measure the bone's rotation from the
        // skeleton's x axis: the parent's turn is taken back out.
        double len2 = pa * pa + pc * pc;
        double qa, qb, qc, qd, parentRot;
        if (len2 > kEps) {
            // The y axis is rebuilt at a right angle to x with length |det| / |x|, and the
            // absolute value drops any mirroring. For a parent turned 90 degrees with scales 2 and
            // 3, k is 6 / 4 = 1.5 and (qb, qd) is (-3, 0). Taking out the turn then gives ea 3 and
            // ed 2: the parent's x axis points up, so its scale of 2 acts vertically.
            double k = std::abs(pa * pd - pb * pc) / len2;
            qa = pa, qc = pc, qb = -pc * k, qd = pa * k;
            parentRot = std::atan2(pc, pa);
        } else {
            // The parent's x axis has collapsed, so its turn is read from the y axis, less the
            // right angle between them.
            qa = 0, qc = 0, qb = pb, qd = pd;
            parentRot = std::atan2(pd, pb) - M_PI / 2;
        }
        double cr = std::cos(-parentRot), sr = std::sin(-parentRot);
        ea = qa * cr + qb * sr, eb = -qa * sr + qb * cr;
        ec = qc * cr + qd * sr, ed = -qc * sr + qd * cr;
        break;
    }
    case Inherit::NoScale:
    case Inherit::NoScaleOrReflection: {
        // Keep only the parent's turn: its x axis at unit length, y perpendicular to it.
        double len = std::hypot(pa, pc);
        // A collapsed x axis has no direction, so the parent then counts as not turned.
        double za = len > kEps ? pa / len : 1, zc = len > kEps ? pc / len : 0;
        double zb = -zc, zd = za;
        if (bone.data->inherit == Inherit::NoScale && pa * pd - pb * pc < 0) {
            zb = -zb; // a mirrored parent still mirrors the bone
            zd = -zd;
        }
        ea = za, eb = zb, ec = zc, ed = zd;
        break;
    }
    }
    // The skeleton's own scale and flip apply to every bone, whatever it keeps of its parent.
    bone.m_ea = ea * sx, bone.m_eb = eb * sx, bone.m_ec = ec * sy, bone.m_ed = ed * sy;
    bone.a = bone.m_ea * la + bone.m_eb * lc;
    bone.b = bone.m_ea * lb + bone.m_eb * ld;
    bone.c = bone.m_ec * la + bone.m_ed * lc;
    bone.d = bone.m_ec * lb + bone.m_ed * ld;
}

// The reverse of computeWorld: finds applied values that reproduce the bone's world matrix after a
// constraint has written to it directly. It relies on m_ea to m_ed from the bone's last
// computeWorld. Where a matrix cannot be inverted, the applied values that depend on it stay as
// they were.
void Skeleton::updateAppliedFromWorld(Bone& bone) {
    // Position: through the parent's full transform (or the skeleton's for the root).
    double px, py, pa, pb, pc, pd;
    if (bone.parent) {
        const Bone& p = *bone.parent;
        px = p.worldX, py = p.worldY, pa = p.a, pb = p.b, pc = p.c, pd = p.d;
    } else {
        px = x, py = y, pa = scaleX, pb = 0, pc = 0, pd = scaleY;
    }
    double det = pa * pd - pb * pc;
    if (std::abs(det) > kEps) {
        double dx = bone.worldX - px, dy = bone.worldY - py;
        bone.ax = (pd * dx - pb * dy) / det;
        bone.ay = (-pc * dx + pa * dy) / det;
    }
    // Linear part: through what the inheritance mode multiplied the local transform by.
    double edet = bone.m_ea * bone.m_ed - bone.m_eb * bone.m_ec;
    if (std::abs(edet) < kEps) return;
    double ia = bone.m_ed / edet, ib = -bone.m_eb / edet, ic = -bone.m_ec / edet,
           id = bone.m_ea / edet;
    double la = ia * bone.a + ib * bone.c, lb = ia * bone.b + ib * bone.d;
    double lc = ic * bone.a + id * bone.c, ld = ic * bone.b + id * bone.d;
    double sxl = std::hypot(la, lc), syl = std::hypot(lb, ld);
    double ldet = la * ld - lb * lc, dot = la * lb + lc * ld;
    // Several combinations give the same matrix, so x shear is folded into the rotation and
    // mirroring is put on the y scale. A bone with scaleX -1 therefore reads back as rotation 180
    // with scaleY -1, which is the same matrix.
    bone.ashearX = 0;
    if (sxl > kEps) {
        bone.arotation = std::atan2(lc, la) / kDeg;
        bone.ascaleX = sxl;
        if (ldet >= 0) {
            bone.ascaleY = syl;
            // The dot product and determinant carry the sine and cosine of the shear. Axes (1, 0)
            // and (1, 1) give dot 1 and ldet 1, so shearY is -45: the y axis points at 45 degrees
            // instead of 90.
            bone.ashearY = std::atan2(-dot, ldet) / kDeg;
        } else {
            bone.ascaleY = -syl;
            bone.ashearY = std::atan2(dot, -ldet) / kDeg;
        }
    } else {
        bone.ascaleX = 0;
        bone.ascaleY = syl;
        bone.arotation = std::atan2(ld, lb) / kDeg - 90;
        bone.ashearY = 0;
    }
}

// Recomputes the bones below the changed ones. The changed bones themselves are skipped, since
// their world matrices are already final and may have been set by hand. If 2 changed, 5 hangs from
// 2 and 7 from 5, then 5 is recomputed and marked, and 7 follows from that mark.
void Skeleton::updateDescendants(const std::vector<int>& changed) {
    if (changed.empty()) return;
    std::vector<char> dirty(m_bones.size(), 0);
    int first = static_cast<int>(m_bones.size());
    for (int i : changed) {
        dirty[i] = 1;
        first = std::min(first, i);
    }
    // Parents come before their children in the data, so one pass in order suffices.
    for (size_t i = static_cast<size_t>(first) + 1; i < m_bones.size(); ++i) {
        Bone& b = m_bones[i];
        if (!dirty[i] && b.parent && dirty[b.parent->index]) {
            computeWorld(b);
            dirty[i] = 1;
        }
    }
}

void Skeleton::applyIk(const IkConstraintData& c) {
    const double mix = c.mix;
    if (mix <= 0) return;
    const Bone& target = m_bones[c.target];
    // Copied by value, so the goal stays put even if the target hangs below a bone that this
    // constraint moves.
    double tx = target.worldX, ty = target.worldY;
    // Changes arotation and nothing else, so the caller must run computeWorld afterwards. Returns
    // the distance to the point in the frame the local matrix lives in, or 0 if that frame cannot
    // be inverted.
    auto aimLocal = [&](Bone& bone, double wx, double wy, double weight) {
        // The rotation that points the bone's x axis at (wx, wy), in its parent's frame.
        double edet = bone.m_ea * bone.m_ed - bone.m_eb * bone.m_ec;
        if (std::abs(edet) < kEps) return 0.0;
        double dx = wx - bone.worldX, dy = wy - bone.worldY;
        double lx = (bone.m_ed * dx - bone.m_eb * dy) / edet;
        double ly = (-bone.m_ec * dx + bone.m_ea * dy) / edet;
        // computeWorld adds ashearX to the rotation, so it is taken off here; a negative x scale
        // makes the bone point backwards, hence the half turn. Wrapping the difference means going
        // from 170 to -170 turns by 20, not by -340.
        double rot = std::atan2(ly, lx) / kDeg - bone.ashearX;
        if (bone.ascaleX < 0) rot += 180;
        bone.arotation += wrapDeg(rot - bone.arotation) * weight;
        return std::hypot(lx, ly);
    };
    if (c.bones.size() == 1) {
        Bone& bone = m_bones[c.bones[0]];
        double dist = aimLocal(bone, tx, ty, mix);
        // Measured in the same frame as dist, so the two can be compared whatever the parent's
        // scale.
        double reach = bone.data->length * std::abs(bone.ascaleX);
        if ((c.compress || c.stretch) && reach > kEps) {
            if ((c.compress && dist < reach) || (c.stretch && dist > reach)) {
                // Blends the scale from 1 to the exact fit: with reach 100, dist 150 and mix 0.5,
                // s is 1.25.
                double s = (dist / reach - 1) * mix + 1;
                bone.ascaleX *= s;
                if (c.uniform) bone.ascaleY *= s;
            }
        }
        computeWorld(bone);
        updateDescendants({bone.index});
        return;
    }
    Bone& parent = m_bones[c.bones[0]];
    Bone& child = m_bones[c.bones[1]];
    // Taken from the child's origin rather than the parent's length, so the child need not sit at
    // the parent's tip.
    double l1 = std::hypot(child.worldX - parent.worldX, child.worldY - parent.worldY);
    double l2 = child.data->length * child.worldScaleX();
    double dx = tx - parent.worldX, dy = ty - parent.worldY;
    double dist = std::hypot(dx, dy);
    // Without three real lengths there is no triangle to solve, and the cosine below would divide
    // by zero, so the parent is simply aimed at the target.
    if (l1 < kEps || l2 < kEps || dist < kEps) {
        aimLocal(parent, tx, ty, mix);
        computeWorld(parent);
        updateDescendants({parent.index});
        return;
    }
    if (c.stretch && dist > l1 + l2) {
        // The parent alone is stretched, and the child's length is read again because it may
        // inherit that scale. With both lengths 50, dist 150 and mix 1, s is 1.5 and l1 becomes
        // 75.
        double s = (dist / (l1 + l2) - 1) * mix + 1;
        parent.ascaleX *= s;
        if (c.uniform) parent.ascaleY *= s;
        computeWorld(parent);
        updateDescendants({parent.index});
        l1 *= s;
        l2 = child.data->length * child.worldScaleX();
    }
    double reachDist = dist;
    if (c.softness > 0) {
        // Near full reach the chain slows down instead of snapping straight.
        double soft = c.softness, start = l1 + l2 - soft;
        if (reachDist > start) {
            // The curve starts with slope 1 and flattens to 0 at u = 2 * soft, so there is no jump
            // at either end. With a full length of 100 and soft 10, a target at 100 is reached for
            // at 97.5, and full length comes at 110.
            double u = std::min(2 * soft, reachDist - start);
            reachDist = start + u - u * u / (4 * soft);
        }
    }
    // Keeps the distance within what the two bones can span; the small margin keeps it above zero
    // when they are equally long, since the next line divides by it.
    reachDist = std::clamp(reachDist, std::abs(l1 - l2) + 1e-6, l1 + l2);
    // Law of cosines for the angle at the parent's origin: lengths 3 and 4 with distance 5 give 18
    // / 30 = 0.6, about 53 degrees between the parent and the line to the target.
    double cosA = (l1 * l1 + reachDist * reachDist - l2 * l2) / (2 * l1 * reachDist);
    double bendAngle = std::acos(std::clamp(cosA, -1.0, 1.0));
    double bend = c.bendPositive ? 1 : -1;
    if (parent.a * parent.d - parent.b * parent.c < 0) bend = -bend; // mirrored on screen
    double toTarget = std::atan2(dy, dx);
    double elbowAngle = toTarget - bend * bendAngle;
    double ex = parent.worldX + l1 * std::cos(elbowAngle),
           ey = parent.worldY + l1 * std::sin(elbowAngle);
    // The child is aimed at this point rather than the target itself, so that clamping and
    // softness also shape its angle.
    double rx = parent.worldX + reachDist * std::cos(toTarget),
           ry = parent.worldY + reachDist * std::sin(toTarget);
    // Turn the parent so the child's origin lands on the elbow.
    double now = std::atan2(child.worldY - parent.worldY, child.worldX - parent.worldX);
    double turn = wrapDeg((elbowAngle - now) / kDeg);
    double pdet = parent.m_ea * parent.m_ed - parent.m_eb * parent.m_ec;
    // The turn was measured in world space; in a mirrored parent frame the same turn runs the
    // other way.
    parent.arotation += turn * mix * (pdet < 0 ? -1 : 1);
    computeWorld(parent);
    // The child needs its new origin and frame before aimLocal reads them.
    computeWorld(child);
    (void)ex, (void)ey;
    aimLocal(child, rx, ry, mix);
    computeWorld(child);
    updateDescendants({parent.index, child.index});
}

void Skeleton::applyTransform(const TransformConstraintData& c) {
    const double mixRotate = c.mixRotate;
    // Read live: the target's applied values serve the local mode, its world matrix the world
    // mode.
    const Bone& t = m_bones[c.target];
    std::vector<int> changed;
    for (int bi : c.bones) {
        Bone& b = m_bones[bi];
        if (c.local) {
            if (c.relative) {
                b.arotation += (t.arotation + c.offsetRotation) * mixRotate;
                b.ax += (t.ax + c.offsetX) * c.mixX;
                b.ay += (t.ay + c.offsetY) * c.mixY;
                // Relative scale multiplies by the target's departure from 1: target scale 1.5, no
                // offset and mix 0.5 give a factor of 1.25.
                b.ascaleX *= (t.ascaleX - 1 + c.offsetScaleX) * c.mixScaleX + 1;
                b.ascaleY *= (t.ascaleY - 1 + c.offsetScaleY) * c.mixScaleY + 1;
                b.ashearY += (t.ashearY + c.offsetShearY) * c.mixShearY;
            } else {
                b.arotation += wrapDeg(t.arotation + c.offsetRotation - b.arotation) * mixRotate;
                b.ax += (t.ax + c.offsetX - b.ax) * c.mixX;
                b.ay += (t.ay + c.offsetY - b.ay) * c.mixY;
                // A bone scaled to nothing stays that way instead of being blended back into view.
                if (std::abs(b.ascaleX) > kEps)
                    b.ascaleX += (t.ascaleX + c.offsetScaleX - b.ascaleX) * c.mixScaleX;
                if (std::abs(b.ascaleY) > kEps)
                    b.ascaleY += (t.ascaleY + c.offsetScaleY - b.ascaleY) * c.mixScaleY;
                b.ashearY += (t.ashearY + c.offsetShearY - b.ashearY) * c.mixShearY;
            }
            computeWorld(b);
            changed.push_back(bi);
            continue;
        }
        // World space: blend the bone's world axes and origin towards the target's.
        bool targetMirrored = t.a * t.d - t.b * t.c < 0;
        double offRot = (targetMirrored ? -c.offsetRotation : c.offsetRotation) * kDeg;
        // Multiplies from the left, in world space, so both axes turn by the same angle and keep
        // their lengths and any mirroring.
        auto rotateBy = [&](double r) {
            double cs = std::cos(r), sn = std::sin(r);
            double na = cs * b.a - sn * b.c, nb = cs * b.b - sn * b.d;
            double nc = sn * b.a + cs * b.c, nd = sn * b.b + cs * b.d;
            b.a = na, b.b = nb, b.c = nc, b.d = nd;
        };
        if (mixRotate != 0) {
            double r = c.relative ? std::atan2(t.c, t.a) + offRot
                                  : std::atan2(t.c, t.a) - std::atan2(b.c, b.a) + offRot;
            // Wrapped before the mix is applied, so a partial mix heads along the shorter way.
            r = wrapDeg(r / kDeg) * kDeg;
            rotateBy(r * mixRotate);
        }
        if (c.mixX != 0 || c.mixY != 0) {
            Point tp = t.localToWorld({c.offsetX, c.offsetY});
            if (c.relative) {
                b.worldX += (tp.x - t.worldX) * c.mixX;
                b.worldY += (tp.y - t.worldY) * c.mixY;
            } else {
                b.worldX += (tp.x - b.worldX) * c.mixX;
                b.worldY += (tp.y - b.worldY) * c.mixY;
            }
        }
        auto scaleAxis = [&](double& ax, double& ay, double targetLen, double offset, double mix) {
            double len = std::hypot(ax, ay);
            if (mix == 0 || len < kEps) return;
            // Both forms yield a factor for the axis. In the absolute form, length 2, target 4, no
            // offset and mix 0.5 give 3 / 2 = 1.5.
            double s = c.relative ? (targetLen - 1 + offset) * mix + 1
                                  : (len + (targetLen - len + offset) * mix) / len;
            ax *= s, ay *= s;
        };
        scaleAxis(b.a, b.c, std::hypot(t.a, t.c), c.offsetScaleX, c.mixScaleX);
        scaleAxis(b.b, b.d, std::hypot(t.b, t.d), c.offsetScaleY, c.mixScaleY);
        if (c.mixShearY != 0) {
            // The angle between the y axis and the x axis, beyond a right angle.
            double tShear = std::atan2(t.d, t.b) - std::atan2(t.c, t.a);
            double bx = std::atan2(b.c, b.a), by = std::atan2(b.d, b.b);
            double bShear = by - bx;
            double want = c.relative ? tShear - M_PI / 2 : tShear - bShear;
            want = wrapDeg(want / kDeg) * kDeg;
            double r = by + (want + c.offsetShearY * kDeg) * c.mixShearY;
            // Shear comes after scaling, so the length read here is the scaled one, and turning
            // the y axis keeps it. With the target's axes 80 degrees apart, the bone's 90 and an
            // absolute mix of 0.5, the y axis turns by -5 degrees.
            double len = std::hypot(b.b, b.d);
            b.b = std::cos(r) * len;
            b.d = std::sin(r) * len;
        }
        // Later constraints and computeWorld start from the applied values, so they must match the
        // matrix just written.
        updateAppliedFromWorld(b);
        changed.push_back(bi);
    }
    updateDescendants(changed);
}

void Skeleton::poseWorld() {
    // The bones run in index order, so each parent's matrix is ready before its children use it.
    for (auto& b : m_bones) {
        b.ax = b.x, b.ay = b.y, b.arotation = b.rotation, b.ascaleX = b.scaleX,
        b.ascaleY = b.scaleY, b.ashearX = b.shearX, b.ashearY = b.shearY;
        computeWorld(b);
    }
    // Each constraint refreshes the bones below those it moved, so the next one sees the result.
    for (auto& ref : m_constraints) {
        if (ref.ik)
            applyIk(ik[ref.index]);
        else
            applyTransform(transforms[ref.index]);
    }
}

void Skeleton::updateWorldTransform() {
    poseWorld();
    redraw();
}

// ---- drawing ----

size_t deformLength(const Attachment& att) {
    if (att.type != Attachment::Type::Mesh) return 0;
    if (!att.weighted) return att.vertices.size();
    size_t n = 0;
    // A weighted vertex is stored as a bone count followed by four floats per bone: index, x, y
    // and weight. A deform has two floats per bone entry, so vertices with 2 bones and 1 bone take
    // 9 + 5 = 14 floats here and 6 in the deform.
    for (size_t k = 0; k < att.vertices.size();) {
        size_t bones = static_cast<size_t>(att.vertices[k]);
        n += bones * 2;
        k += 1 + bones * 4;
    }
    return n;
}

void Skeleton::computeVertices(const Slot& slot, const Attachment& att,
                               std::vector<float>& out) const {
    out.resize(static_cast<size_t>(att.vertexCount) * 2);
    const Bone& bone = *slot.bone;
    if (att.type == Attachment::Type::Region) {
        for (int i = 0; i < 4; ++i) {
            Point p = bone.localToWorld({att.corners[i * 2], att.corners[i * 2 + 1]});
            out[i * 2] = static_cast<float>(p.x);
            out[i * 2 + 1] = static_cast<float>(p.y);
        }
        return;
    }
    // A deform whose length does not fit this attachment, such as one left from another mesh, is
    // ignored rather than read out of bounds.
    const bool deformed = !slot.deform.empty() && slot.deform.size() == deformLength(att);
    if (!att.weighted) {
        for (int i = 0; i < att.vertexCount; ++i) {
            double lx = att.vertices[i * 2], ly = att.vertices[i * 2 + 1];
            if (deformed) lx += slot.deform[i * 2], ly += slot.deform[i * 2 + 1];
            Point p = bone.localToWorld({lx, ly});
            out[i * 2] = static_cast<float>(p.x);
            out[i * 2 + 1] = static_cast<float>(p.y);
        }
        return;
    }
    // Each weighted vertex is the weighted sum of where each of its bones puts it.
    size_t k = 0, f = 0;
    for (int i = 0; i < att.vertexCount; ++i) {
        int n = static_cast<int>(att.vertices[k++]);
        double wx = 0, wy = 0;
        // k walks the vertex data and f the deform; they advance at different rates. The slot's
        // own bone plays no part, and weights are used as stored, without normalising.
        for (int j = 0; j < n; ++j, k += 4, f += 2) {
            const Bone& b = m_bones[static_cast<size_t>(att.vertices[k])];
            double bx = att.vertices[k + 1], by = att.vertices[k + 2];
            if (deformed) bx += slot.deform[f], by += slot.deform[f + 1];
            Point p = b.localToWorld({bx, by});
            double w = att.vertices[k + 3];
            wx += p.x * w;
            wy += p.y * w;
        }
        out[i * 2] = static_cast<float>(wx);
        out[i * 2 + 1] = static_cast<float>(wy);
    }
}

void Skeleton::redraw() {
    for (auto& slot : m_slots) {
        Mesh& mesh = *slot.mesh;
        const Attachment* att = slot.attachment;
        if (!att) {
            // m_meshOf records whose geometry the mesh holds, so an empty slot is cleared once and
            // not on every redraw.
            if (slot.m_meshOf) {
                mesh.setVertices(nullptr, 0);
                mesh.setIndices(nullptr, 0);
                mesh.setUvs(nullptr, 0);
                slot.m_meshOf = nullptr;
            }
            mesh.isVisible = false;
            continue;
        }
        // Texture coordinates, triangles and texture change just with the attachment, so they are
        // sent here; positions follow the bones and are sent on every redraw. The zeroed vertices
        // first give the mesh its new vertex count.
        if (slot.m_meshOf != att) {
            size_t n = static_cast<size_t>(att->vertexCount);
            m_scratch.assign(n * 2, 0);
            mesh.setVertices(m_scratch.data(), n);
            mesh.setUvs(att->uvs.data(), n);
            mesh.setIndices(att->triangles.data(), att->triangles.size());
            mesh.setTexture(att->page ? att->page->texture : nullptr);
            slot.m_meshOf = att;
        }
        computeVertices(slot, *att, m_scratch);
        mesh.setVertices(m_scratch.data(), static_cast<size_t>(att->vertexCount));
        // Skeleton, slot and attachment tints multiply, so an alpha of 0 in any of them hides the
        // mesh.
        Color c{color.r * slot.color.r * att->color.r, color.g * slot.color.g * att->color.g,
                color.b * slot.color.b * att->color.b, color.a * slot.color.a * att->color.a};
        mesh.setColor(c);
        mesh.isVisible = c.a > 0;
    }
    // Reorders the meshes just when the order has changed. Order {2, 0, 1} puts slot 2's mesh at
    // position 1, slot 0's at 2 and slot 1's at 3.
    if (m_shownOrder != m_drawOrder) {
        for (size_t i = 0; i < m_drawOrder.size(); ++i)
            m_drawGroup->insert(static_cast<int>(i) + 1, m_slots[m_drawOrder[i]].mesh);
        m_shownOrder = m_drawOrder;
    }
}

} // namespace vendrix::engine::skeleton
