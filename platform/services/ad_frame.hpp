#pragma once
// While an advertisement is on screen it takes the frame loop's turn: the
// game gets no frame, no game time and no input, as when its window loses
// focus. True when it took this turn (the caller then presents the frame).
namespace eb {
class Engine;
}

namespace eb::services {
bool presentAdFrame(Engine& engine, float realSeconds);
}
