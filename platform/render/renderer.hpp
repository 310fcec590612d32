#pragma once
// Draws a DrawList with OpenGL 3.3 core / OpenGL ES 3.0: sky, opaque meshes
// (one instanced draw per mesh kind), transparent meshes back to front,
// particles, then the UI in painter's order.
#include "platform/render/draw_list.hpp"
#include "platform/render/frame_renderer.hpp"
#include "platform/render/shader_cache.hpp"
#include "platform/render/text.hpp"

#include <memory>
#include <string>

namespace eb {

class Renderer : public FrameRenderer {
public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs the window's GL context current; `gles` picks the shader dialect.
    bool init(bool gles, std::string* error = nullptr);
    // Frees GL objects; call while the context is still alive.
    void shutdown();
    bool ready() const;

    // Draws into the current framebuffer of `width` x `height` pixels.
    const FrameStats& render(const DrawList& list, int width, int height) override;
    const FrameStats& stats() const;

    TextCache& text();
    // Linked programs kept on disk between starts; off until given a folder.
    ShaderCache& shaderCache();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The matrices the renderer uses for a camera, for picking and tests.
Mat4 viewMatrix(const CameraView& camera);
Mat4 projectionMatrix(const CameraView& camera, float aspect);

} // namespace eb
