// Stand-in until the save file lands: registers, and reports that nothing can be saved.
#include "game/shop/SaveLoad.hpp"

void SaveLoad::start() { saveLoad = this; }
void SaveLoad::Saving() { throw MissingObjectError("saving is not available yet"); }
void SaveLoad::Loading() { throw MissingObjectError("loading is not available yet"); }
void SaveLoad::delete_() {}
void SaveLoad::reflect(eb::TypeBuilder<SaveLoad>& t) {
    t.op("Saving", &SaveLoad::Saving).op("Loading", &SaveLoad::Loading).op("delete", &SaveLoad::delete_);
}
