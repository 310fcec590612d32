#pragma once
namespace eb {
class Engine;
// Built-in component types (physics, rendering, UI, audio) and the systems behind them.
void registerPlatformTypes(Engine& engine);
} // namespace eb
