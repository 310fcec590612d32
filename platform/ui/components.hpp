#pragma once
// The UI components: rectangles under a canvas, text, images (and the
// pictures they show), buttons, toggles and grid layouts. They hold their
// state headless too, so tests can assert on what would be seen and clicked.
#include "platform/core/object.hpp"
#include "platform/core/reflect.hpp"
#include "platform/ui/picture.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eb {

class Sprite {
public:
    std::string path;
    int width = 0, height = 0;
    unsigned texture = 0; // backend texture
    std::filesystem::path file;
    // Decoded on first use; empty, with one warning, when the file cannot be read.
    const Picture& picture();
    static std::shared_ptr<Sprite> loadAsset(const std::string& path, std::string& error);

private:
    Picture picture_;
    bool decoded_ = false;
};

// Screen placement of a UI object under a Canvas, in reference pixels.
class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{}; // offset of the pivot from the anchor
    Vec2 size{100, 100};
    static void reflect(TypeBuilder<UIRect>& t);
};

class Canvas : public Component {
public:
    Vec2 referenceResolution{1920, 1080};
    int order = 0;
    static void reflect(TypeBuilder<Canvas>& t);
};

class Text : public Component {
public:
    std::string text;
    float fontSize = 36;
    Color color{1, 1, 1, 1};
    std::string alignment = "center";         // left, center, right
    std::string verticalAlignment = "middle"; // top, middle, bottom
    std::string font;                         // a font file below the content folder; empty: the game's
    Color shadow{0.03f, 0.02f, 0.08f, 0.45f}; // drop shadow; alpha 0 for none
    void onEnable() override;
    static void reflect(TypeBuilder<Text>& t);
};

class Image : public Component {
public:
    AssetRef<Sprite> sprite;
    std::string picture; // "Sprites/..." set from code through setPicture
    Color color{1, 1, 1, 1};
    bool filled = false;
    std::string fillMethod = "horizontal"; // horizontal, vertical, radial
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    // "sliced" keeps `sliceBorder` picture pixels of each edge unstretched (panels, rounded buttons).
    std::string imageType = "simple";
    float sliceBorder = 0;
    bool preserveAspect = false;
    // Visible images take pointer presses, so a panel shields the buttons behind it.
    bool raycastTarget = true;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f); // kept in 0..1
    // Loads a picture below the resource root; a missing one leaves the image empty.
    void setPicture(const std::string& path);
    void onEnable() override;
    static void reflect(TypeBuilder<Image>& t);

private:
    float fillAmount_ = 1; // content sets it through setFillAmount too
};

class Button : public Component {
public:
    bool interactable = true;
    std::vector<Binding> onClick;
    Color normalColor{1, 1, 1, 1}, pressedColor{0.8f, 0.8f, 0.8f, 1}, disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
    // Runs the click handlers if interactable; false otherwise.
    bool click();
    static void reflect(TypeBuilder<Button>& t);
    int clicks_ = 0;
    double pressedAt_ = -1e9; // the UI clock at the last click, for the pressed tint
};

class Toggle : public Component {
public:
    bool isOn = true;
    bool interactable = true;
    std::vector<Binding> onValueChanged;
    // Shown while on (a check mark).
    Ref<SceneObject> graphic;
    Color normalColor{1, 1, 1, 1}, disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
    // Sets the state; the handlers run when it changes.
    void setIsOn(bool on);
    bool click();
    static void reflect(TypeBuilder<Toggle>& t);
};

// Places the UIRects of its active children in cells, row by row from the top left.
class GridLayout : public Component {
public:
    Vec2 cellSize{300, 300};
    Vec2 spacing{20, 20};
    int columns = 1;
    // Where the block of cells sits in the rectangle: upperLeft, upperCenter, middleCenter.
    std::string childAlignment = "upperLeft";
    static void reflect(TypeBuilder<GridLayout>& t);
};

} // namespace eb
