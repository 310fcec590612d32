/*
 * Turns picture files into tightly packed RGBA buffers, either at once or on worker threads.
 * PictureStore::load finds, decodes and caches on the calling thread, without a lock, so one store
 * must not be used from several threads at the same time. decodePictureLater queues the same
 * decoding and returns a handle whose State is shared with the worker; ready() polls it and get()
 * waits. Pictures decoded that way do not enter a store's cache.
 */
#include "platform/present/picture.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/present/resources.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eb {

// Takes the sizes as given: rgba must hold width * height * 4 bytes.
Picture makePicture(std::string name, int width, int height, std::vector<std::uint8_t> rgba) {
    auto p = std::make_shared<PictureData>();
    p->name = std::move(name);
    p->width = width;
    p->height = height;
    p->rgba = std::move(rgba);
    return p;
}

PictureStore::PictureStore(std::filesystem::path root) : root_(std::move(root)) {}

// Cached pictures and misses belong to names under the old root, so both lists are dropped.
void PictureStore::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    cache_.clear();
    warned_.clear();
}

Picture decodePicture(const std::filesystem::path& file, const std::string& name, std::string& why) {
    // Checked before SDL reads the file, so an oversized one is never decoded.
    if (!checkFileSize(file, fileLimit::kPicture, why)) return nullptr;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        why = IMG_GetError();
        return nullptr;
    }
    // Brings whatever format the file had to one layout. The source surface is released before the
    // result is tested, so both outcomes free it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        why = SDL_GetError();
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    const auto row = static_cast<std::size_t>(rgba->w) * 4;
    // Copied row by row because SDL may pad its rows, while the buffer has none: 3 pixels take
    // exactly 12 bytes here.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels.data() + row * y, static_cast<const std::uint8_t*>(rgba->pixels) + rgba->pitch * y,
                    row);
    Picture p = makePicture(name, rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return p;
}

Picture PictureStore::load(std::string_view path) {
    std::string key(path);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    // Misses are remembered too, so a widget asking every frame costs no disk look-up.
    auto warnOnce = [&](const std::string& text) {
        if (warned_.insert(key).second) log::warning(text);
        cache_.emplace(key, nullptr);
        return Picture{};
    };
    std::string why;
    auto file = resolveResource(root_, key, {".png"}, why);
    if (!file) return warnOnce("Picture \"" + key + "\" " + why);

    Picture p = decodePicture(*file, key, why);
    if (!p) return warnOnce("Picture \"" + key + "\" could not be read from " + file->string() + ": " + why);
    // Only now may key be moved from: warnOnce refers to it, and is not called past this point.
    cache_.emplace(std::move(key), p);
    return p;
}

// The mutex guards finished, picture and why.
struct PendingPicture::State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    Picture picture;
    std::string why;
};

namespace {

// A few threads for decoding, started on first use and joined at exit.
class DecodePool {
public:
    DecodePool() {
        // SDL_image sets itself up on first use; done here, once, not in a race between workers.
        IMG_Init(IMG_INIT_PNG);
        // hardware_concurrency() may return 0 when unknown; the clamp still gives one worker.
        unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] { run(); });
    }
    ~DecodePool() {
        {
            // Set under the lock, so a worker that has just found the queue empty cannot miss the
            // wake-up and sleep on through the join.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return; // stopping, with nothing left
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs without the lock, so other workers can take jobs meanwhile. A job must not
            // throw: an exception leaving a thread ends the program.
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

DecodePool& pool() {
    static DecodePool p;
    return p;
}

} // namespace

PendingPicture decodePictureLater(std::filesystem::path file, std::string name) {
    PendingPicture pending;
    pending.state_ = std::make_shared<PendingPicture::State>();
    // The job holds its own reference to the state, so the handle may be dropped before decoding
    // ends.
    pool().post([state = pending.state_, file = std::move(file), name = std::move(name)] {
        std::string why;
        Picture p = decodePicture(file, name, why);
        // Locked only after decoding, so ready() never waits for the slow part.
        std::lock_guard lock(state->mutex);
        state->picture = std::move(p);
        state->why = std::move(why);
        state->finished = true;
        state->done.notify_all();
    });
    return pending;
}

bool PendingPicture::ready() const {
    // An empty handle counts as ready, so a polling loop ends; get() then returns null with a
    // reason.
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

Picture PendingPicture::get(std::string& why) const {
    if (!state_) {
        why = "nothing is being decoded";
        return nullptr;
    }
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->finished; });
    // why is left untouched on success.
    if (!state_->picture) why = state_->why;
    return state_->picture;
}

} // namespace eb
