// Where scene objects are: local and world placement, and the hierarchy.
#include "platform/core/content.hpp"
#include "platform/core/engine.hpp"

#include <algorithm>

namespace eb {

// Recurses to the root through the parent's transformPoint(), which calls position() again.
// Nothing is cached, so the cost grows with depth.
Vec3 SceneObject::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}
Quat SceneObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}
// Multiplies scales axis by axis and ignores the rotations between levels.
Vec3 SceneObject::lossyScale() const {
    return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_;
}
Vec3 SceneObject::transformPoint(const Vec3& local) const {
    return position() + rotation() * scale(lossyScale(), local);
}

void SceneObject::setPosition(const Vec3& p) {
    if (!parent_) return setLocalPosition(p);
    Vec3 s = parent_->lossyScale();
    // Undoes transformPoint() in reverse order: offset, rotation, then scale. With a parent at x =
    // 10, unrotated and scaled by 2, world x = 14 becomes local 2. An axis with zero scale cannot
    // be undone and gets 0.
    Vec3 local = parent_->rotation().conjugate() * (p - parent_->position());
    setLocalPosition(
        {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0});
}
void SceneObject::setRotation(const Quat& q) {
    setLocalRotation(parent_ ? parent_->rotation().conjugate() * q : q);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPlacement) {
    if (parent == parent_) return;
    for (auto* p = parent; p; p = p->parent_)
        if (p == this) return; // no cycles
    // Read before relinking, because both walk up through parent_.
    Vec3 wp = position();
    Quat wr = rotation();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Only position and rotation are restored; the local scale stays, so the world size can change
    // under a scaled parent.
    if (keepWorldPlacement) {
        setPosition(wp);
        setRotation(wr);
    }
    ++version_;
    if (inScene_ && engine_) engine_->onActiveChanged(this);
}

SceneObject* SceneObject::findChild(std::string_view path) const {
    return ContentLoader::resolvePath(const_cast<SceneObject*>(this), std::string(path), {});
}

SceneObject* SceneObject::root() {
    SceneObject* r = this;
    while (r->parent_)
        r = r->parent_;
    return r;
}

} // namespace eb
