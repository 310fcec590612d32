/*
 * Restarts the renderer over a folder of stored shader programs and reads the cache's counters to
 * tell whether programs were loaded or built from source. Setup does a first start with the folder
 * empty and writes out what was built, so a test begins with a full folder. The counters and the
 * folder setting outlive a restart, so counts are reset before it and files are written after it.
 * A drawn frame then shows that the programs work.
 */
#include "platform/core/log.hpp"
#include "platform/render/shader_cache.hpp"
#include "tests/present/gl_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <fstream>
#include <functional>

namespace ebtest {
namespace {

class ShaderCache : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base setup only returns from that function, so without this check the code
        // below would go on with no usable renderer.
        if (IsSkipped()) return;
        cache().setFolder(dir.path());
        cache().resetCounts();
        restart();
        cache().writePending();
        if (cache().counts().written == 0) GTEST_SKIP() << "this driver hands out no program binaries";
    }
    eb::ShaderCache& cache() { return renderer.shaderCache(); }
    void restart() {
        renderer.shutdown();
        std::string err;
        ASSERT_TRUE(renderer.init(window.gles(), &err)) << err;
    }
    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            out.push_back(e.path());
        // Directory iteration has no defined order; sorting makes the choice of the first file
        // repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }
    // A frame with a mesh and a UI quad: what each program draws shows on screen.
    bool drawsAFrame() {
        list = {};
        // Sky and clear colour are black, so a lit pixel near the top-left corner can only come
        // from the white quad.
        list.camera.skyTop = {0, 0, 0, 0};
        list.camera.clear = {0, 0, 0, 1};
        eb::UiImage quad;
        quad.rect = {0, 0, 40, 40};
        quad.color = {1, 1, 1, 1};
        list.image(quad);
        draw();
        return !isBlack(window.readPixels(), 0.05f, 0.05f);
    }
    TempDir dir{"shader_cache"};
};

TEST_F(ShaderCache, ASecondStartLinksNothing) {
    // Taken before the reset below, which would clear the number of programs to compare with.
    const int programs = cache().counts().written;
    EXPECT_EQ(cache().counts().misses, programs);
    EXPECT_EQ(files().size(), static_cast<std::size_t>(programs));
    cache().resetCounts();
    restart();
    EXPECT_EQ(cache().counts().hits, programs);
    EXPECT_EQ(cache().counts().rejected, 0);
    EXPECT_TRUE(drawsAFrame());
}

// Whatever is wrong with a file, the program is built from source as if there
// were none, and the file is written again.
TEST_F(ShaderCache, ABadFileIsRebuiltSilently) {
    const std::pair<const char*, std::function<void(std::string&)>> damage[] = {
        {"a payload byte flipped", [](std::string& b) { b.back() = static_cast<char>(b.back() ^ 0x5a); }},
        {"cut short", [](std::string& b) { b.resize(b.size() / 2); }},
        {"shorter than its header", [](std::string& b) { b.resize(6); }},
        {"another driver's", [](std::string& b) { b[16] = static_cast<char>(b[16] ^ 1); }},
        {"empty", [](std::string& b) { b.clear(); }},
    };
    const std::filesystem::path victim = files().front();
    std::string good;
    {
        std::ifstream in(victim, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& [what, harm] : damage) {
        SCOPED_TRACE(what);
        // Damages a fresh copy of the good bytes, so one round's harm does not carry over to the
        // next.
        std::string bad = good;
        harm(bad);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the restart reads it.
        std::ofstream(victim, std::ios::binary | std::ios::trunc) << bad;
        cache().resetCounts();
        eb::log::startCapture();
        restart();
        eb::log::stopCapture();
        // Just one file was harmed, so the other programs must still be accepted.
        EXPECT_EQ(cache().counts().rejected, 1);
        for (const auto& line : eb::log::captured())
            EXPECT_NE(line.level, eb::LogLevel::Error) << line.text;
        EXPECT_TRUE(drawsAFrame());
        cache().writePending();
        EXPECT_EQ(cache().counts().written, 1) << "the rebuilt program is stored again";
    }
    // Starts once more on the file rewritten in the last round, to show that it is accepted again.
    cache().resetCounts();
    restart();
    EXPECT_EQ(cache().counts().rejected, 0);
}

} // namespace
} // namespace ebtest
