#pragma once
// What a player could press: every active, interactable button and toggle
// with its place on a screen of a given size, one a line:
//   ui "<object path>" <x> <y> <w> <h> "<label text>"
#include "platform/core/engine.hpp"

#include <string>

std::string dumpUi(const eb::Engine& engine, int width, int height);
