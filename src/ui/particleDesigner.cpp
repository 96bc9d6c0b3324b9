/*
 * Passes the file on to the engine's emitter loader, with the resources standing in for an absent
 * folder; the two functions differ in whether overrides go along.
 */
#include "ui/particleDesigner.h"

namespace vendrix::particleDesigner {

engine::EmitterPtr newEmitter(std::string_view file, std::optional<engine::BaseDir> folder) {
    return engine::Emitter::fromFile(file, folder.value_or(engine::BaseDir::Resource));
}

engine::EmitterPtr newEmitterWithParms(std::string_view file, std::optional<engine::BaseDir> folder,
                                       const nlohmann::json& overrides) {
    return engine::Emitter::fromFile(file, folder.value_or(engine::BaseDir::Resource), overrides);
}

} // namespace vendrix::particleDesigner
