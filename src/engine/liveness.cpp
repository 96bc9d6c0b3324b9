/*
 * An object owner counts as gone once removed, even if others still hold it; work without an owner
 * never is.
 */
#include "engine/liveness.h"

#include "engine/display_object.h"

namespace vendrix::engine {

bool Owner::gone() const {
    switch (m_kind) {
    case Kind::None:
        return false;
    case Kind::Token:
        return !m_token.alive();
    case Kind::Object: {
        auto o = m_object.lock();
        return !o || o->isRemoved();
    }
    }
    return false;
}

} // namespace vendrix::engine
