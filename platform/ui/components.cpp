/*
 * Holds the behaviour of the UI components beyond their plain data. Sprites find their file first
 * and decode it when a picture is first asked for; buttons and toggles run their handlers on a
 * click; text and image check their worded choices when enabled. The reflect functions name the
 * fields that can be reached by name, and state left out of them is reached from code alone.
 */
#include "platform/ui/components.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/scene/resources.hpp"

#include <cmath>
#include <set>

namespace eb {

// Finds the file without decoding it; width and height stay 0 until picture() succeeds.
std::shared_ptr<Sprite> Sprite::loadAsset(const std::string& path, std::string& error) {
    auto file = resolveResource(contentRoot(), path, {".png"}, error);
    if (!file) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->path = path;
    s->file = *file;
    return s;
}

const Picture& Sprite::picture() {
    if (!decoded_) {
        // Set before the attempt, so an unreadable file is not tried and logged again on later
        // calls.
        decoded_ = true;
        std::string why;
        picture_ = decodePicture(file, path, why);
        if (!picture_)
            log::warning("Picture \"" + path + "\" could not be read from " + file.string() + ": " + why);
        else {
            width = picture_->width;
            height = picture_->height;
        }
    }
    return picture_;
}

// NaN is caught first because its comparisons are all false, which a clamp may let through.
void Image::setFillAmount(float f) {
    fillAmount_ = std::isnan(f) ? 0.0f : clamp01(f);
}
// These are the words the layout code knows; it draws text with another word centred.
void Text::onEnable() {
    checkChoice(*this, "Text", "alignment", alignment, {"left", "center", "right"});
    checkChoice(*this, "Text", "verticalAlignment", verticalAlignment, {"top", "middle", "bottom"});
}

// When drawn, an unknown fill method counts as horizontal, and an image type other than sliced is
// drawn whole.
void Image::onEnable() {
    checkChoice(*this, "Image", "fillMethod", fillMethod, {"horizontal", "vertical", "radial"});
    checkChoice(*this, "Image", "imageType", imageType, {"simple", "sliced"});
}

void Image::setPicture(const std::string& path) {
    // Shared by all images, so a missing path is logged once however many images ask for it.
    static std::set<std::string> warned;
    picture = path;
    std::string err;
    sprite.path = path;
    // Assigned even when nothing is found, so the image does not go on showing its former picture.
    sprite.ptr = Engine::current().assets().get<Sprite>(path, err);
    if (!sprite.ptr && warned.insert(path).second) log::warning("Picture not found: " + path);
}

// The count and the press time are set before the handlers run. The loop walks onClick itself, so
// a handler must not add or remove entries in it.
bool Button::click() {
    if (!interactable) return false;
    ++clicks_;
    if (auto* s = PresentSystem::of(*this)) pressedAt_ = s->uiClock();
    for (auto& b : onClick)
        b.call();
    return true;
}

// The early return keeps handlers quiet when nothing changes and ends the recursion when a handler
// sets the same value again. The new state is stored first, so handlers read it.
void Toggle::setIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    for (auto& b : onValueChanged)
        b.call();
}
bool Toggle::click() {
    if (!interactable) return false;
    setIsOn(!isOn);
    return true;
}

void UIRect::reflect(TypeBuilder<UIRect>& t) {
    t.field("anchorMin", &UIRect::anchorMin)
        .field("anchorMax", &UIRect::anchorMax)
        .field("pivot", &UIRect::pivot)
        .field("position", &UIRect::position)
        .field("size", &UIRect::size);
}
void Canvas::reflect(TypeBuilder<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution).field("order", &Canvas::order);
}
void Text::reflect(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("verticalAlignment", &Text::verticalAlignment)
        .field("font", &Text::font)
        .field("shadow", &Text::shadow);
}
// fillAmount is registered with its setter, so values written by name are limited to 0..1 as well.
// The picture path is not registered.
void Image::reflect(TypeBuilder<Image>& t) {
    t.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("filled", &Image::filled)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("fillAmount", &Image::fillAmount, &Image::setFillAmount)
        .field("imageType", &Image::imageType)
        .field("sliceBorder", &Image::sliceBorder)
        .field("preserveAspect", &Image::preserveAspect)
        .field("raycastTarget", &Image::raycastTarget);
}
// clicks_ and pressedAt_ are running state and stay out.
void Button::reflect(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor);
}
// isOn is registered as a plain member, so writing it by name does not go through setIsOn or its
// handlers.
void Toggle::reflect(TypeBuilder<Toggle>& t) {
    t.field("isOn", &Toggle::isOn)
        .field("interactable", &Toggle::interactable)
        .field("onValueChanged", &Toggle::onValueChanged)
        .field("graphic", &Toggle::graphic)
        .field("normalColor", &Toggle::normalColor)
        .field("disabledColor", &Toggle::disabledColor);
}
void GridLayout::reflect(TypeBuilder<GridLayout>& t) {
    t.field("cellSize", &GridLayout::cellSize)
        .field("spacing", &GridLayout::spacing)
        .field("columns", &GridLayout::columns)
        .field("childAlignment", &GridLayout::childAlignment);
}

} // namespace eb
