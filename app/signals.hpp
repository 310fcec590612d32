#pragma once
// SIGTERM and SIGINT ask the game to quit: the frame loop ends at the next
// frame boundary and the preferences are flushed. A second signal ends the
// process at once, for a game stuck inside a frame.
void installQuitSignals();
bool quitRequested();
