// Particle emitters from Particle Designer files among the resources (or in a folder), with some
// of their keys replaced before the emitter is made.
#pragma once
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/emitter.h"
#include "engine/files.h"

namespace vendrix::particleDesigner {

// nullptr (and a console line) when the file is missing or is not a JSON description.
engine::EmitterPtr newEmitter(std::string_view file,
                              std::optional<engine::BaseDir> folder = std::nullopt);
// Every key of overrides is written over the decoded description first.
engine::EmitterPtr newEmitterWithParms(std::string_view file, std::optional<engine::BaseDir> folder,
                                       const nlohmann::json& overrides);

} // namespace vendrix::particleDesigner
