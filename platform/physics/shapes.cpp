// Shapes and surfaces of colliders, and the content errors found building them.
#include "platform/core/log.hpp"
#include "platform/physics/records.hpp"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <cstdio>

namespace eb::detail {

// Names must match exactly, case included: "Average" is logged as unknown and only then falls back
// to the average mode. `where` goes in front of the message unchanged.
Combine parseCombine(const std::string& s, const std::string& where) {
    if (s == "average") return Combine::Average;
    if (s == "minimum") return Combine::Minimum;
    if (s == "multiply") return Combine::Multiply;
    if (s == "maximum") return Combine::Maximum;
    log::error(where + ": unknown combine mode \"" + s +
               "\" (expected average, minimum, multiply or maximum)");
    return Combine::Average;
}

namespace {
// Walks up to the root, putting each parent's name in front: C under B under A gives "A/B/C".
std::string pathOf(const SceneObject* o) {
    std::string p = o->name();
    for (auto* q = o->parent(); q; q = q->parent())
        p = q->name() + "/" + p;
    return p;
}
} // namespace

// The registered type name wins over `fallback`, and a component without an object shows "?". The
// scene is named only while an engine exists and its scene name is not empty.
std::string describe(const Component& c, const char* fallback) {
    std::string type = c.typeInfo() ? c.typeInfo()->name : fallback;
    std::string s = type + " on '" + (c.object() ? pathOf(c.object()) : std::string("?")) + "'";
    if (Engine::exists() && !Engine::current().sceneName().empty())
        s += " in scene '" + Engine::current().sceneName() + "'";
    return s;
}

std::string vecText(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return buf;
}

// Sizes come from `r.key`, not from the component's fields, so the key must be filled in first;
// later change checks compare against that same key. The scale is taken as absolute, so a mirrored
// object still gets positive sizes.
std::unique_ptr<btCollisionShape> makeShape(const ColliderRec& r, const Vec3& objScale) {
    const Collider& c = *r.c;
    const ColliderKey& k = r.key;
    Vec3 s = absv(objScale);
    // Written as `v > 0` so that NaN fails the test too and gets the replacement size.
    auto positive = [&](float v, const char* what) {
        if (v > 0) return v;
        log::error(describe(c, "Collider") + ": " + what + " must be above 0, got " + std::to_string(v) +
                   "; using 0.001");
        return 0.001f;
    };
    switch (c.shapeKind()) {
    case Collider::Shape::Box: {
        Vec3 size = scale(k.dims, s);
        if (k.dims.x <= 0 || k.dims.y <= 0 || k.dims.z <= 0)
            log::error(describe(c, "BoxCollider") + ": size must be above 0 on every axis, got " +
                       vecText(k.dims));
        // This clamp is what makes a bad size usable: a zero or negative axis, from the size or
        // from the scale, ends up 0.002 thick.
        Vec3 half{std::max(size.x, 0.002f) / 2, std::max(size.y, 0.002f) / 2, std::max(size.z, 0.002f) / 2};
        // With a thinnest half extent of 0.05 the margin becomes 0.01; from 0.2 upwards it stays
        // at 0.04.
        auto box = std::make_unique<btBoxShape>(toBt(half));
        // Keep the margin inside thin boxes so their size stays true.
        box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
        return box;
    }
    case Collider::Shape::Sphere: {
        // A sphere cannot be stretched, so the largest axis scale counts: radius 0.5 at scale (1,
        // 3, 2) gives 1.5.
        float radius = positive(k.dims.x, "radius") * std::max({s.x, s.y, s.z});
        return std::make_unique<btSphereShape>(std::max(radius, 1e-4f));
    }
    case Collider::Shape::Capsule: {
        int dir = k.direction;
        if (dir < 0 || dir > 2) {
            log::error(describe(c, "CapsuleCollider") + ": direction must be 0 (X), 1 (Y) or 2 (Z), got " +
                       std::to_string(dir) + "; using 1");
            dir = 1;
        }
        float axisScale = dir == 0 ? s.x : dir == 1 ? s.y : s.z;
        // The radius grows with the larger of the two scales across the axis, while the height
        // follows the scale along it.
        float side = dir == 0 ? std::max(s.y, s.z) : dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float radius = std::max(positive(k.dims.x, "radius") * side, 1e-4f);
        float height = k.dims.y * axisScale;
        // The content height includes both round caps, but Bullet wants only the part between
        // their centres. Height 2 with radius 0.5 leaves 1; height 0.8 with the same radius leaves
        // 0, which is a sphere of radius 0.5.
        float cylinder = std::max(0.0f, height - 2 * radius);
        if (dir == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
        if (dir == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        return std::make_unique<btCapsuleShape>(radius, cylinder);
    }
    }
    return nullptr;
}

// The key's numbers already take the material into account, so only the combine modes are read
// from it here. Without a material both modes stay at average.
Surface surfaceFor(const ColliderRec& r) {
    Surface s;
    s.bounce = r.key.bounce;
    s.friction = r.key.friction;
    if (r.material) {
        std::string where = describe(*r.material, "PhysicsMaterial");
        s.bounceMode = parseCombine(r.material->bounceCombine, where + ": bounceCombine");
        s.frictionMode = parseCombine(r.material->frictionCombine, where + ": frictionCombine");
    }
    return s;
}

namespace {
// Surfaces of the two sides of a new contact point.
const Surface* surfaceOf(const btCollisionObject* o, int childIndex) {
    Proxy* p = proxyOf(o);
    if (!p) return nullptr;
    if (!p->isBody) return &static_cast<ColliderRec*>(p)->surface;
    auto* b = static_cast<BodyRec*>(p);
    if (b->solids.empty()) return nullptr;
    // Compound children are added in the order of `solids`, so Bullet's child index is also the
    // index in that list. A body using one shape directly has a single solid, at index 0.
    std::size_t i = b->compoundShape && childIndex >= 0 ? static_cast<std::size_t>(childIndex) : 0;
    return i < b->solids.size() ? &b->solids[i]->surface : &b->solids[0]->surface;
}
} // namespace

bool onContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                    const btCollisionObjectWrapper* w1, int, int index1) {
    const Surface* a = surfaceOf(w0->getCollisionObject(), index0);
    const Surface* b = surfaceOf(w1->getCollisionObject(), index1);
    // If either side has no surface, the values Bullet combined itself stay in place.
    if (a && b) {
        // The higher of the two modes decides: bounce 0.2 with average against 0.8 with maximum
        // gives 0.8.
        cp.m_combinedRestitution = combine(a->bounce, a->bounceMode, b->bounce, b->bounceMode);
        cp.m_combinedFriction = combine(a->friction, a->frictionMode, b->friction, b->frictionMode);
    }
    return true;
}

} // namespace eb::detail
