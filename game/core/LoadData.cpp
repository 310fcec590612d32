#include "game/core/LoadData.hpp"

#include "game/shop/SaveLoad.hpp"
#include "platform/core/log.hpp"

namespace {
// A missing save service or catalogue is expected in level scenes; whatever
// the reading set before failing stays set.
template <class Op> void withSaveService(Op op) {
    if (!SaveLoad::saveLoad) {
        eb::log::info("This is the Null Ref Error");
        return;
    }
    try {
        op(*SaveLoad::saveLoad.get());
    } catch (const MissingObjectError&) {
        eb::log::info("This is the Null Ref Error");
    }
}
} // namespace

void LoadData::awake() {
    LoadInfo();
}

void LoadData::LoadInfo() {
    withSaveService([](SaveLoad& s) { s.Loading(); });
}

void LoadData::SaveInfo() {
    // Only reading forgives a missing catalogue; a save that cannot happen is
    // reported to whoever asked for it (a button's handler logs it).
    if (!SaveLoad::saveLoad)
        throw MissingObjectError("no save service is registered; the shop was not saved");
    SaveLoad::saveLoad.get()->Saving();
}

void LoadData::reflect(eb::TypeBuilder<LoadData>& t) {
    t.op("LoadInfo", &LoadData::LoadInfo).op("SaveInfo", &LoadData::SaveInfo);
}
